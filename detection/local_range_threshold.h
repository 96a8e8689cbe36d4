#pragma once

#include <opencv2/core.hpp>

namespace arv::detail {

// Side of the square window whose grey range sets the threshold at its centre.
constexpr int kThresholdWindow = 11;

// Dark pixels as foreground (255): a pixel is dark when it lies below the middle of the
// darkest and brightest grey of the window around it, where those differ by at least
// minContrast; flat areas are background (0), dark or bright. Taking the middle of the local
// range rather than an offset from the local mean keeps the cut between ink and paper however
// strong the contrast, the lighting or the sensor noise.
void binarizeByLocalRange(const cv::Mat& gray, int minContrast, cv::Mat& dark);

}  // namespace arv::detail
