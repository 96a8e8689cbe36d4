#pragma once

#include <array>
#include <opencv2/core.hpp>

#include "camera_model.h"

namespace arv::detail {

// A camera's projection as cv::projectPoints computes it, term by term, held in plain numbers
// for projecting a few points many times: OpenCV's own call makes and converts matrices each
// time, which costs far more than the arithmetic for a marker's four corners.

// OpenCV's distortion model at its fullest: k1 k2 p1 p2 k3 k4 k5 k6 s1 s2 s3 s4 tauX tauY.
constexpr int kMaxDistortionCoefficients = 14;

struct LensProjection {
    double fx = 1.0, fy = 1.0, cx = 0.0, cy = 0.0;  // the camera matrix's skew unused, as there
    std::array<double, kMaxDistortionCoefficients> k{};  // those not given zero
    // The sensor's tilt (tauX, tauY) as a homography of the distorted normalised coordinates.
    bool tilted = false;
    cv::Matx33d tilt = cv::Matx33d::eye();
};

// The camera's projection; throws cv::Exception for distortion of a length OpenCV does not take
// (it takes 4, 5, 8, 12 or 14 coefficients, or none).
LensProjection lensProjection(const CameraModel& camera);

// A point of the camera's frame in pixels and, when byPoint is given, the pixel's derivatives by
// the point.
cv::Point2d project(const LensProjection& lens, const cv::Vec3d& p, cv::Matx23d* byPoint);

}  // namespace arv::detail
