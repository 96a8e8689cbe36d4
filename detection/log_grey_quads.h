#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "quad.h"

namespace arv::detail {

// A second look for the black squares that the local range of grey misses under light that falls
// off steeply across a print: at its dim side the paper margin lies between the dim ink and the
// lit ground beyond it, nearer the ink than halfway to the ground's grey, so the margin reads dark
// and joins the square to its surroundings. Ink and paper differ by a ratio, whatever the light,
// so the middle of a window's range in logarithms of grey keeps that margin light. The squares
// that then stand apart (findSeparateDarkQuads) in the smoothed frame at half its size, corners
// in pixels of the frame.
void findDarkQuadsInLogGrey(const cv::Mat& smoothed, int minPoints, std::vector<Quad>& squares);

}  // namespace arv::detail
