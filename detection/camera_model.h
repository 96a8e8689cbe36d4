#pragma once

#include <arviewer/camera.h>

#include <opencv2/core.hpp>
#include <string>

namespace arv::detail {

// Empty when images of imageSize can be the camera's images resized: their aspect ratios agree
// as far as whole pixels tell (either size may be the other's, each side rounded). Otherwise says
// how they disagree, for a warning: scaledCamera then stretches the camera unevenly, and poses
// measured with it come out skewed.
std::string aspectRatioMismatch(const CameraModel& camera, cv::Size imageSize);

}  // namespace arv::detail
