#pragma once

#include <array>
#include <opencv2/core.hpp>

// Four corners of a square as it appears in an image, clockwise as seen there (x to the
// right, y down), pixel centres at whole numbers.
using Quad = std::array<cv::Point2f, 4>;
