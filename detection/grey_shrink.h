#pragma once

#include <opencv2/core.hpp>

namespace arv::detail {

// The grey frame shrunk to size, every pixel about the mean of the source pixels it covers, at
// a cost that follows the source's pixel count whatever the ratio. OpenCV's area resize is fast
// only for whole ratios; for others it takes a general path that costs several times as much
// per pixel (a 960-wide source more than a 1280-wide one). So a whole ratio shrinks by area in
// one step, as before; any other is interpolated bilinearly to the size doubled as often as the
// source is twice as large again, then halved by area (a fast path) that many times. Bilinear
// steps below a ratio of two average about as many source pixels as an area step of that ratio
// does; taken first, at the larger size, its blur adds the least to the halvings'. A source
// just over twice the size, halved first and then interpolated, would lose markers of 16
// pixels to the two blurs on top of each other.
void shrinkGrey(const cv::Mat& grey, cv::Size size, cv::Mat& shrunk);

}  // namespace arv::detail
