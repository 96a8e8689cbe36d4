#pragma once

#include <opencv2/core.hpp>

namespace arv::detail {

// The grey frame shrunk to size, every pixel about the mean of the source pixels it covers, at
// a cost that follows the source's pixel count whatever the ratio. OpenCV's area resize is fast
// only for whole ratios; for others it takes a general path that costs several times as much
// per pixel (a 960-wide source more than a 1280-wide one). So a whole ratio shrinks by area in
// one step, as before; any other halves the frame by area while it is at least twice as large
// (a fast path), then interpolates the last step, of a ratio below two, bilinearly, which
// averages over as many source pixels as an area step of that ratio does. A frame that cannot
// be halved exactly (an odd side) shrinks by area in one step.
void shrinkGrey(const cv::Mat& grey, cv::Size size, cv::Mat& shrunk);

}  // namespace arv::detail
