#pragma once

/// @file
/// A camera's intrinsics (arv::CameraModel), the camera files that hold them, and the camera
/// for images of another size or of a camera nobody measured.

#include <opencv2/core.hpp>
#include <string>

namespace arv {

/// A camera's intrinsics for the images of one size: pinhole matrix (pixel centres at whole
/// numbers) and lens distortion in OpenCV's model.
struct CameraModel {
    /// The pinhole matrix: focal lengths and principal point, in pixels.
    cv::Matx33d cameraMatrix = cv::Matx33d::eye();
    /// The distortion coefficients (k1, k2, p1, p2[, k3...]), one row of doubles.
    cv::Mat distortion = cv::Mat::zeros(1, 5, CV_64F);
    /// The size of the images the intrinsics are for.
    cv::Size imageSize;
};

/// The same camera for images of another size (the same view, resampled): focal lengths and
/// principal point scaled as cv::resize maps pixels; distortion, which acts on normalised
/// coordinates, unchanged.
CameraModel scaledCamera(const CameraModel& camera, cv::Size imageSize);

/// A guess for a camera nobody measured: focal length equal to the image width (a horizontal
/// field of view of about 53 degrees, between a webcam's and a phone's), principal point at the
/// image centre, no distortion.
CameraModel guessedCamera(cv::Size imageSize);

/// Reads a camera file in the layout OpenCV's calibration sample writes (camera_matrix,
/// distortion_coefficients, image_width, image_height; YAML, XML or JSON, told apart by the
/// text's first character). False, with a message saying what is wrong, when the file cannot be
/// read or lacks any of these or holds values that make no camera.
bool readCameraFile(const std::string& path, CameraModel& camera, std::string& problem);

/// Writes that layout, with the RMS reprojection error of the calibration beside it, by its
/// ending as YAML, XML or JSON. The file ends up holding all of it or stays as it was (it is
/// written beside it, flushed to the disk and renamed over it); false when it cannot be written
/// whole, with the reason in problem when one is given.
bool writeCameraFile(const std::string& path, const CameraModel& camera, double rmsError,
                     std::string* problem = nullptr);

}  // namespace arv
