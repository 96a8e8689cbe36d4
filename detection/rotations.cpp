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
    cv::Matx33d ra, step;
    cv::Rodrigues(a, ra);
    cv::Rodrigues(rotationBetween(a, b) * fraction, step);
    cv::Vec3d result;
    cv::Rodrigues(ra * step, result);
    return result;
}

}  // namespace arv::detail
