#pragma once

#include <opencv2/core.hpp>

#include "quad.h"

namespace arv::detail {

// The share of points on a ring around a square that an 8-bit mask (nonzero = dark) holds dark,
// of those that lie in the mask: the ring is the square's outline moved out by outCells cells
// (seven a side; negative moves it in), samplesPerSide points on each side, in perspective. 0
// when no point lies in the mask.
float darkShareOnRing(const Quad& square, float outCells, int samplesPerSide, const cv::Mat& dark);

}  // namespace arv::detail
