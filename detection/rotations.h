#pragma once

#include <opencv2/core.hpp>

namespace arv::detail {

// Rotations as Rodrigues vectors, as the poses give them.

// The angle between two rotations, in radians.
double rotationAngle(const cv::Vec3d& a, const cv::Vec3d& b);

// The rotation that carries a into b, in a's own frame: b = a * between (Rodrigues vector).
cv::Vec3d rotationBetween(const cv::Vec3d& a, const cv::Vec3d& b);

// The rotation the given fraction of the way from a to b along the shortest turn (0: a, 1: b).
cv::Vec3d rotationToward(const cv::Vec3d& a, const cv::Vec3d& b, double fraction);

// rotationToward for many fractions of one pair: what they share is worked out once. Its ends
// are a and b themselves, not a and b turned into matrices and back.
class RotationPath {
  public:
    RotationPath(const cv::Vec3d& a, const cv::Vec3d& b);
    cv::Vec3d at(double fraction) const;
    // rotationAngle(a, b).
    double angle() const { return cv::norm(between_); }

  private:
    cv::Vec3d from_, to_;
    cv::Matx33d fromMatrix_;
    cv::Vec3d between_;
};

}  // namespace arv::detail
