#pragma once

#include <opencv2/core.hpp>

namespace arv::detail {

// The canonical image that cv::warpPerspective(gray, canonical, toCanonical, 100 by 100,
// INTER_LINEAR, BORDER_CONSTANT, 0) makes, bit for bit, where fromCanonical is toCanonical
// inverted with DECOMP_LU (the matrix that warpPerspective samples with), made in one pass
// rather than one remap call per 64 by 16 block (with AVX2; without, it is warpPerspective
// itself). gray is 8-bit, one channel; frames over 32767 pixels wide or high take warpPerspective
// too.
void warpToCanonical(const cv::Mat& gray, const cv::Mat& fromCanonical, cv::Mat& canonical);

}  // namespace arv::detail
