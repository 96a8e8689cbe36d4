#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "contours.h"

namespace arv::detail {

// The outer boundaries of the dark regions (nonzero pixels) of an 8-bit image that has
// at least minPoints pixels, each as cv::findContours(image, ..., cv::RETR_CCOMP,
// cv::CHAIN_APPROX_NONE) gives it, in the order it lists them. The boundaries of holes are
// followed only to mark them, and those of smaller regions are not kept: a frame full of
// texture has thousands of specks, and keeping each one costs more than following it.
void findOuterOutlines(const cv::Mat& image, int minPoints, std::vector<Contour>& outlines);

}  // namespace arv::detail
