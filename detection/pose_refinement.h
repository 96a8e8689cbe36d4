#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "camera_model.h"
#include "lens_projection.h"

namespace arv::detail {

// The two steps of a pose that look at every point, written for a handful of points: OpenCV's
// general ones (cv::projectPoints, cv::solvePnPRefineLM) make and convert matrices at every
// call and every iteration, which costs far more than the arithmetic for four corners.
// Both take the lens as OpenCV's projection does (see lens_projection.h) and throw
// cv::Exception for distortion it does not take.

// The RMS distance (pixels) between the image points and the object points projected through
// the camera at the pose rvec (Rodrigues), tvec.
double reprojectionError(const std::vector<cv::Point3d>& object,
                         const std::vector<cv::Point2d>& image, const CameraModel& camera,
                         const cv::Vec3d& rvec, const cv::Vec3d& tvec);
// The same through the camera's projection made once, for many poses of the same points.
double reprojectionError(const std::vector<cv::Point3d>& object,
                         const std::vector<cv::Point2d>& image, const LensProjection& lens,
                         const cv::Vec3d& rvec, const cv::Vec3d& tvec);

// Moves the pose toward the least-squares fit of the projected object points to the image
// points by cv::solvePnPRefineLM's steps: its Levenberg-Marquardt on the Rodrigues vector and
// translation, with its damping and its stopping rules, so that it ends where that ends
// (rounding apart), also where it stops short of the fit in a flat valley of the error.
void refinePose(const std::vector<cv::Point3d>& object, const std::vector<cv::Point2d>& image,
                const CameraModel& camera, cv::Vec3d& rvec, cv::Vec3d& tvec);

}  // namespace arv::detail
