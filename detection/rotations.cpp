#include "rotations.h"

#include <opencv2/calib3d.hpp>

namespace arv::detail {

cv::Vec3d rotationBetween(const cv::Vec3d& a, const cv::Vec3d& b) {
    cv::Matx33d ra, rb;
    cv::Rodrigues(a, ra);
    cv::Rodrigues(b, rb);
    cv::Vec3d between;
    cv::Rodrigues(ra.t() * rb, between);
    return between;
}

double rotationAngle(const cv::Vec3d& a, const cv::Vec3d& b) {
    return cv::norm(rotationBetween(a, b));
}

cv::Vec3d rotationToward(const cv::Vec3d& a, const cv::Vec3d& b, double fraction) {
    return RotationPath(a, b).at(fraction);
}

RotationPath::RotationPath(const cv::Vec3d& a, const cv::Vec3d& b)
    : between_(rotationBetween(a, b)) {
    cv::Rodrigues(a, from_);
}

cv::Vec3d RotationPath::at(double fraction) const {
    cv::Matx33d step;
    cv::Rodrigues(between_ * fraction, step);
    cv::Vec3d result;
    cv::Rodrigues(from_ * step, result);
    return result;
}

}  // namespace arv::detail
