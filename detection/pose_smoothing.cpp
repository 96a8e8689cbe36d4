#include "pose_smoothing.h"

#include <algorithm>
#include <cmath>

#include "rotations.h"

namespace arv::detail {

namespace {

// The cutoff (cycles per frame) of a still marker's average: it spans about a hundred frames
// (three seconds of video), so that a small marker's rotation noise in a noisy image, a degree
// or more, falls to a tenth of that.
constexpr double kStillCutoff = 0.0015;
// A lead up to this many times what the noise alone gives is the noise's own wander; beyond
// it the cutoff rises with the square of the excess (cycles per frame per squared multiple):
// gently at first, as a rare large noise also leads a little, then steeply, so that a marker
// turning several degrees a frame is followed within about a frame.
constexpr double kStillLead = 3.0;
constexpr double kCutoffPerSquaredLead = 0.25;
// The lead's own average: a third of each new frame, over about three frames.
constexpr double kLeadShare = 0.3;
// The noise's average spans about twenty frames once it has that many.
constexpr double kNoiseShare = 0.05;

// The share of the new value in an exponential average of the given cutoff, dt frames on.
double smoothingFactor(double cutoff, double dt) {
    const double tau = 1.0 / (2.0 * CV_PI * cutoff);
    return 1.0 / (1.0 + tau / dt);
}

// The share the new measurement gets, from its step from the one before and how far it is
// ahead of the average (both per frame).
double adaptiveShare(const cv::Vec3d& step, const cv::Vec3d& ahead, double dt,
                     SmoothedMotion& motion) {
    if (dt == 1.0 && motion.lastStep != cv::Vec3d()) {
        // Two frames' noise apart from the steady motion, each frame's once and the middle
        // one's twice: six times the noise's square.
        const cv::Vec3d second = step - motion.lastStep;
        ++motion.noiseSamples;
        motion.noise += std::max(1.0 / motion.noiseSamples, kNoiseShare) *
                        (second.dot(second) / 6.0 - motion.noise);
    }
    motion.lastStep = step;
    motion.lead += kLeadShare * (ahead - motion.lead);
    // Until the noise is known (the second frame), the marker is taken to lie still.
    const double noiseLead = std::sqrt(motion.noise * kLeadShare / (2.0 - kLeadShare));
    const double excess =
        motion.noiseSamples == 0
            ? 0.0
            : std::max(0.0, cv::norm(motion.lead) / std::max(noiseLead, 1e-12) - kStillLead);
    const double share =
        std::max(smoothingFactor(kStillCutoff + kCutoffPerSquaredLead * excess * excess, dt),
                 1.0 / (motion.samples + 1.0));
    // A share of 1/n weighs the new frame as one of n: the average stands for n frames.
    motion.samples = 1.0 / share;
    return share;
}

}  // namespace

MarkerPose smoothPose(const MarkerPose& measured, int frames, PoseFilter& filter) {
    if (!filter.started) {
        filter = PoseFilter{true, measured, measured, {}, {}};
        return measured;
    }
    const double dt = std::max(frames, 1);
    MarkerPose& pose = filter.pose;
    const cv::Vec3d turn = rotationBetween(filter.measured.rvec, measured.rvec) / dt;
    const double turnShare =
        adaptiveShare(turn, rotationBetween(pose.rvec, measured.rvec) / dt, dt, filter.rotation);
    pose.rvec = rotationToward(pose.rvec, measured.rvec, turnShare);
    // Translations relative to the distance, as their noise grows with it.
    const double distance = std::max(cv::norm(pose.tvec), 1e-12);
    const double shiftShare =
        adaptiveShare((measured.tvec - filter.measured.tvec) / (dt * distance),
                      (measured.tvec - pose.tvec) / (dt * distance), dt, filter.translation);
    pose.tvec += shiftShare * (measured.tvec - pose.tvec);
    pose.error = measured.error;
    filter.measured = measured;
    return pose;
}

}  // namespace arv::detail
