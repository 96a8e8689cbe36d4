/*
 * Judges a detector's poses against the true ones and sums them up over a clip. scoreClipFrame is
 * called once a frame, in order, and appends to the tally; the verdict count and the run of
 * flipped frames are then read from its verdicts, the jitter from its rotations. Verdicts have an
 * entry for every scored frame but errors and rotations skip those without a pose, so their
 * indices do not correspond.
 */
#include "pose_scoring.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/calib3d.hpp>

#include "detection_scoring.h"

namespace {

// Rounding can take the cosine of parallel vectors just past 1, where acos gives NaN, hence the
// clamp.
double degreesBetween(const cv::Vec3d& a, const cv::Vec3d& b) {
    return std::acos(std::clamp(a.dot(b) / (cv::norm(a) * cv::norm(b)), -1.0, 1.0)) * 180.0 / CV_PI;
}

cv::Vec3d normalOf(const cv::Matx33d& rotation) {
    return {rotation(0, 2), rotation(1, 2), rotation(2, 2)};
}

// The nearest rotation to a matrix (in the Frobenius norm).
cv::Matx33d nearestRotation(const cv::Matx33d& m) {
    cv::Matx33d u, vt;
    cv::Matx31d w;
    cv::SVD::compute(m, w, u, vt);
    // When u * vt is a reflection, turning the direction of the smallest singular value around
    // makes the result a proper rotation.
    const double sign = cv::determinant(u * vt) < 0.0 ? -1.0 : 1.0;
    return u * cv::Matx33d::diag(cv::Matx31d(1.0, 1.0, sign)) * vt;
}

}  // namespace

double rotationErrorDegrees(const cv::Matx33d& found, const cv::Matx33d& truth) {
    cv::Vec3d between;
    cv::Rodrigues(found.t() * truth, between);
    return cv::norm(between) * 180.0 / CV_PI;
}

bool isFlipped(const cv::Matx33d& found, const SquarePose& truth) {
    const cv::Vec3d sight = truth.translation / cv::norm(truth.translation);
    const cv::Vec3d normal = normalOf(truth.rotation);
    // The normal reflected about the line of sight: with sight (0, 0, 1), normal (0.6, 0, -0.8)
    // becomes (-0.6, 0, -0.8).
    const cv::Vec3d mirror = 2.0 * normal.dot(sight) * sight - normal;
    const cv::Vec3d seen = normalOf(found);
    return degreesBetween(seen, mirror) + kNearerMarginDegrees < degreesBetween(seen, normal) &&
           rotationErrorDegrees(found, truth.rotation) > kFlipMinDegrees;
}

void scoreClipFrame(const TrueMarker& truth, const SquarePose& truePose,
                    const std::vector<FoundPose>& found, ClipTally& tally) {
    const auto hit = std::find_if(found.begin(), found.end(),
                                  [&](const FoundPose& f) { return detects(f.marker, truth); });
    if (hit == found.end()) {
        tally.verdicts.push_back(FrameVerdict::NoPose);
        return;
    }
    const cv::Matx33d& rotation = hit->pose.rotation;
    tally.verdicts.push_back(isFlipped(rotation, truePose) ? FrameVerdict::Flipped
                                                           : FrameVerdict::Posed);
    // Flipped poses go into the errors and rotations too, so a flip raises both the error and the
    // jitter.
    tally.errors.push_back(rotationErrorDegrees(rotation, truePose.rotation));
    tally.rotations.push_back(rotation);
}

long countVerdicts(const ClipTally& tally, FrameVerdict verdict) {
    return std::count(tally.verdicts.begin(), tally.verdicts.end(), verdict);
}

double rotationJitterDegrees(const std::vector<cv::Matx33d>& rotations) {
    if (rotations.empty()) return std::numeric_limits<double>::quiet_NaN();
    // The sum is not divided by the count, since a positive scale does not change the nearest
    // rotation.
    cv::Matx33d sum = cv::Matx33d::zeros();
    for (const cv::Matx33d& r : rotations) sum += r;
    const cv::Matx33d mean = nearestRotation(sum);
    double squares = 0.0;
    for (const cv::Matx33d& r : rotations) squares += std::pow(rotationErrorDegrees(r, mean), 2);
    return std::sqrt(squares / rotations.size());
}

// With contrary 5, frames 6 and 7 flipped and frame 8 posed, the result is 2. A frame without a
// pose ends the run as well. For contrary 0 there is no frame before to check.
std::optional<long> framesFlippedAfter(const ClipTally& tally, int contrary) {
    if (contrary > 0 && tally.verdicts[contrary - 1] != FrameVerdict::Posed) return std::nullopt;
    long held = 0;
    for (size_t k = contrary + 1;
         k < tally.verdicts.size() && tally.verdicts[k] == FrameVerdict::Flipped; ++k)
        ++held;
    return held;
}
