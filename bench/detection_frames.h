#pragma once

#include <opencv2/core.hpp>
#include <vector>

// The grey 640-wide frames of the synthetic demo clip (markers moving, turning and tilting
// over a textured background), written once per run by the demo tool into a temporary file.
const std::vector<cv::Mat>& demoGrayFrames();
