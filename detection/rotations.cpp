#include "rotations.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace arv::detail {

namespace {

// Rodrigues' formulas as cv::Rodrigues computes them, written out for a vector and a matrix of
// fixed size: cv::Rodrigues goes through generic arrays on every call (0.7 us one way, 1.3 the
// other, with an SVD that makes the matrix orthonormal), where the arithmetic takes nanoseconds,
// and the pose tracking turns rotations over dozens of times per marker. The matrices given here
// are rotations (products of them), orthonormal to rounding.

// Below this sine of the angle, cv::Rodrigues takes a matrix for no turn or a half turn, whose
// axis the skew part no longer gives.
constexpr double kSmallSine = 1e-5;

cv::Matx33d matrixOf(const cv::Vec3d& r) {
    const double angle = cv::norm(r);
    if (angle < DBL_EPSILON) return cv::Matx33d::eye();
    const double c = std::cos(angle), s = std::sin(angle), c1 = 1.0 - c;
    const double x = r[0] / angle, y = r[1] / angle, z = r[2] / angle;
    return {c + c1 * x * x,     c1 * x * y - s * z, c1 * x * z + s * y,
            c1 * x * y + s * z, c + c1 * y * y,     c1 * y * z - s * x,
            c1 * x * z - s * y, c1 * y * z + s * x, c + c1 * z * z};
}

cv::Vec3d vectorOf(const cv::Matx33d& R) {
    cv::Vec3d r(R(2, 1) - R(1, 2), R(0, 2) - R(2, 0), R(1, 0) - R(0, 1));
    const double s = std::sqrt((r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) * 0.25);
    const double c = std::clamp((R(0, 0) + R(1, 1) + R(2, 2) - 1.0) * 0.5, -1.0, 1.0);
    const double angle = std::acos(c);
    if (s >= kSmallSine) return r * (angle / (2.0 * s));
    if (c > 0) return {0.0, 0.0, 0.0};
    // A half turn: the axis from the diagonal, its signs from the symmetric part.
    const auto root = [](double v) { return std::sqrt(std::max((v + 1.0) * 0.5, 0.0)); };
    r = {root(R(0, 0)), root(R(1, 1)) * (R(0, 1) < 0 ? -1.0 : 1.0),
         root(R(2, 2)) * (R(0, 2) < 0 ? -1.0 : 1.0)};
    if (std::abs(r[0]) < std::abs(r[1]) && std::abs(r[0]) < std::abs(r[2]) &&
        (R(1, 2) > 0) != (r[1] * r[2] > 0))
        r[2] = -r[2];
    return r * (angle / cv::norm(r));
}

}  // namespace

cv::Vec3d rotationBetween(const cv::Vec3d& a, const cv::Vec3d& b) {
    return vectorOf(matrixOf(a).t() * matrixOf(b));
}

double rotationAngle(const cv::Vec3d& a, const cv::Vec3d& b) {
    return cv::norm(rotationBetween(a, b));
}

cv::Vec3d rotationToward(const cv::Vec3d& a, const cv::Vec3d& b, double fraction) {
    return RotationPath(a, b).at(fraction);
}

RotationPath::RotationPath(const cv::Vec3d& a, const cv::Vec3d& b)
    : from_(a), to_(b), fromMatrix_(matrixOf(a)), between_(rotationBetween(a, b)) {}

cv::Vec3d RotationPath::at(double fraction) const {
    if (fraction == 0.0) return from_;
    if (fraction == 1.0) return to_;
    return vectorOf(fromMatrix_ * matrixOf(between_ * fraction));
}

}  // namespace arv::detail
