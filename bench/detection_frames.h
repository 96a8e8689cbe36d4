#pragma once

#include <opencv2/core.hpp>
#include <vector>

// The synthetic demo clip (four markers moving, turning and tilting over a textured
// background) as decoded: 60 frames of 1280 by 720, written by the build with the demo tool.
const std::vector<cv::Mat>& demoFrames();

// The same frames scaled to 640 wide and grey, as detection receives them.
const std::vector<cv::Mat>& demoGrayFrames();
