#include "pose_refinement.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lens_projection.h"

namespace arv::detail {

namespace {

// cv::solvePnPRefineLM's defaults: at most this many trial steps, taken or refused...
constexpr int kMaxIterations = 20;
// ...and none once a step's largest component or the largest residual falls below this.
constexpr double kTolerance = FLT_EPSILON;
// Its Levenberg-Marquardt's damping schedule: the damping starts at 1 (times the first normal
// matrix's diagonal), is halved after a step whose gain (the actual fall of the squared error
// over the predicted one) beats kHighGain, and dropped altogether below kFirstFloor; a gain
// under kLowGain raises it.
constexpr double kHighGain = 0.75, kLowGain = 0.25, kFirstFloor = 0.75;
// The factor it raises the damping by, from the gain, stays within these.
constexpr double kMinRaise = 2.0, kMaxRaise = 10.0;
// Below this angle (radians) the rotation's terms are taken from their series, where the
// closed forms divide zero by zero; the series' first neglected terms are then below 1e-18.
constexpr double kSeriesAngle = 1e-4;

using Params = cv::Vec6d;  // the Rodrigues vector, then the translation

// The rotation of a Rodrigues vector r and the derivative of its turning, d(R p) / dr =
// -[R p]x J with J the left Jacobian of the rotations at r.
struct Rotation {
    cv::Matx33d R, J;
};

Rotation rotationOf(const cv::Vec3d& r) {
    const double angle = cv::norm(r), a2 = angle * angle;
    double sinc, cosc, sinc3;  // sin(a)/a, (1 - cos(a))/a^2, (a - sin(a))/a^3
    if (angle < kSeriesAngle) {
        sinc = 1 - a2 / 6, cosc = 0.5 - a2 / 24, sinc3 = 1.0 / 6 - a2 / 120;
    } else {
        sinc = std::sin(angle) / angle, cosc = (1 - std::cos(angle)) / a2;
        sinc3 = (angle - std::sin(angle)) / (a2 * angle);
    }
    const cv::Matx33d K(0, -r[2], r[1], r[2], 0, -r[0], -r[1], r[0], 0), K2 = K * K;
    const cv::Matx33d I = cv::Matx33d::eye();
    return {I + sinc * K + cosc * K2, I + cosc * K + sinc3 * K2};
}

// The residuals (projected minus detected) at a pose: their squared sum and largest size, and,
// when JtJ is given, the Gauss-Newton system of the pose's parameters.
struct Residuals {
    double squaredSum = 0.0, largest = 0.0;
};

Residuals residuals(const std::vector<cv::Point3d>& object, const std::vector<cv::Point2d>& image,
                    const LensProjection& lens, const Params& x, cv::Matx66d* JtJ, cv::Vec6d* Jtr) {
    const Rotation rotation = rotationOf({x[0], x[1], x[2]});
    const cv::Vec3d t(x[3], x[4], x[5]);
    Residuals sum;
    if (JtJ) *JtJ = cv::Matx66d::zeros(), *Jtr = cv::Vec6d::all(0.0);
    for (size_t i = 0; i < object.size(); ++i) {
        const cv::Vec3d turned = rotation.R * cv::Vec3d(object[i]);
        cv::Matx23d byPoint;
        const cv::Point2d r = project(lens, turned + t, JtJ ? &byPoint : nullptr) - image[i];
        sum.squaredSum += r.dot(r);
        sum.largest = std::max({sum.largest, std::abs(r.x), std::abs(r.y)});
        if (!JtJ) continue;
        const cv::Matx33d minusCross(0, turned[2], -turned[1], -turned[2], 0, turned[0], turned[1],
                                     -turned[0], 0);
        const cv::Matx23d byR = byPoint * minusCross * rotation.J;
        cv::Matx<double, 2, 6> J;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
                J(row, col) = byR(row, col), J(row, col + 3) = byPoint(row, col);
        *JtJ += J.t() * J;
        *Jtr += J.t() * cv::Vec2d(r.x, r.y);
    }
    return sum;
}

// The next damping after a trial step d with gain, as OpenCV's solver sets it; floor is the
// damping below which it drops to none, itself set when damping resumes after none.
void updateDamping(double gain, const Params& d, const cv::Vec6d& Jtr, double fall,
                   const cv::Matx66d& JtJ, double& damping, double& floor) {
    if (gain > kHighGain) {
        damping *= 0.5;
        if (damping < floor) damping = 0;
    } else if (gain < kLowGain) {
        const double along = d.dot(Jtr);
        double raise = -fall / (std::abs(along) > DBL_EPSILON ? along : 1) + 2;
        raise = std::clamp(raise, kMinRaise, kMaxRaise);
        if (damping == 0) {
            const cv::Matx66d inverse = JtJ.inv(cv::DECOMP_CHOLESKY);
            double largest = DBL_EPSILON;
            for (int i = 0; i < 6; ++i) largest = std::max(largest, std::abs(inverse(i, i)));
            damping = floor = 1 / largest;
            raise *= 0.5;
        }
        damping *= raise;
    }
}

}  // namespace

double reprojectionError(const std::vector<cv::Point3d>& object,
                         const std::vector<cv::Point2d>& image, const CameraModel& camera,
                         const cv::Vec3d& rvec, const cv::Vec3d& tvec) {
    return reprojectionError(object, image, lensProjection(camera), rvec, tvec);
}

double reprojectionError(const std::vector<cv::Point3d>& object,
                         const std::vector<cv::Point2d>& image, const LensProjection& lens,
                         const cv::Vec3d& rvec, const cv::Vec3d& tvec) {
    CV_Assert(object.size() == image.size() && !object.empty());
    const Params x(rvec[0], rvec[1], rvec[2], tvec[0], tvec[1], tvec[2]);
    const Residuals r = residuals(object, image, lens, x, nullptr, nullptr);
    return std::sqrt(r.squaredSum / image.size());
}

void refinePose(const std::vector<cv::Point3d>& object, const std::vector<cv::Point2d>& image,
                const CameraModel& camera, cv::Vec3d& rvec, cv::Vec3d& tvec) {
    CV_Assert(object.size() == image.size() && !object.empty());
    const LensProjection lens = lensProjection(camera);
    Params x(rvec[0], rvec[1], rvec[2], tvec[0], tvec[1], tvec[2]);
    cv::Matx66d JtJ;
    cv::Vec6d Jtr;
    Residuals at = residuals(object, image, lens, x, &JtJ, &Jtr);
    const cv::Vec6d scale(JtJ(0, 0), JtJ(1, 1), JtJ(2, 2), JtJ(3, 3), JtJ(4, 4), JtJ(5, 5));
    double damping = 1.0, floor = kFirstFloor;
    for (int iteration = 1;; ++iteration) {
        cv::Matx66d damped = JtJ;
        for (int i = 0; i < 6; ++i) damped(i, i) += damping * scale[i];
        const Params d = damped.solve(Jtr, cv::DECOMP_CHOLESKY);  // zero if singular
        const Params next = x - d;
        const Residuals trial = residuals(object, image, lens, next, nullptr, nullptr);
        const double fall = at.squaredSum - trial.squaredSum;
        const double predicted = d.dot(2 * Jtr - JtJ * d);
        const double gain = fall / (std::abs(predicted) > DBL_EPSILON ? predicted : 1);
        updateDamping(gain, d, Jtr, fall, JtJ, damping, floor);
        if (trial.squaredSum < at.squaredSum) {
            x = next;
            at = residuals(object, image, lens, x, &JtJ, &Jtr);
        }
        if (iteration >= kMaxIterations || cv::norm(d, cv::NORM_INF) < kTolerance ||
            at.largest < kTolerance)
            break;
    }
    rvec = {x[0], x[1], x[2]};
    tvec = {x[3], x[4], x[5]};
}

}  // namespace arv::detail
