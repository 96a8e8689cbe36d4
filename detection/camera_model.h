#pragma once

#include <opencv2/core.hpp>
#include <string>

namespace arv::detail {

// A camera's intrinsics for the images of one size: pinhole matrix (pixel centres at whole
// numbers) and lens distortion in OpenCV's model.
struct CameraModel {
    cv::Matx33d cameraMatrix = cv::Matx33d::eye();
    cv::Mat distortion = cv::Mat::zeros(1, 5, CV_64F);
    cv::Size imageSize;
};

// The same camera for images of another size (the same view, resampled): focal lengths and
// principal point scaled as cv::resize maps pixels; distortion, which acts on normalised
// coordinates, unchanged.
CameraModel scaledCamera(const CameraModel& camera, cv::Size imageSize);

// Empty when images of imageSize can be the camera's images resized: their aspect ratios agree
// as far as whole pixels tell (either size may be the other's, each side rounded). Otherwise says
// how they disagree, for a warning: scaledCamera then stretches the camera unevenly, and poses
// measured with it come out skewed.
std::string aspectRatioMismatch(const CameraModel& camera, cv::Size imageSize);

// A guess for a camera nobody measured: focal length equal to the image width (a horizontal
// field of view of about 53 degrees, between a webcam's and a phone's), principal point at the
// image centre, no distortion.
CameraModel guessedCamera(cv::Size imageSize);

// Reads a camera file in the layout OpenCV's calibration sample writes (camera_matrix,
// distortion_coefficients, image_width, image_height; YAML, XML or JSON, told apart by the
// text's first character). False, with a message saying what is wrong, when the file cannot be read
// or lacks any of these or holds values that make no camera.
bool readCameraFile(const std::string& path, CameraModel& camera, std::string& problem);

// Writes that layout, with the RMS reprojection error of the calibration beside it, by its
// ending as YAML, XML or JSON. The file ends up holding all of it or stays as it was (it is
// written beside it, flushed to the disk and renamed over it); false when it cannot be written
// whole, with the reason in problem when one is given.
bool writeCameraFile(const std::string& path, const CameraModel& camera, double rmsError,
                     std::string* problem = nullptr);

}  // namespace arv::detail
