#include "pose_smoothing.h"

#include <algorithm>
#include <cmath>

#include "rotations.h"

namespace {

// The cutoff (cycles per frame) of a still marker's average: it spans some sixty frames (two
// seconds of video), so that a small marker's rotation noise in a noisy image, near a degree,
// falls to a tenth of that.
constexpr double kStillCutoff = 0.003;
// A lead up to this many times what the noise alone gives is the noise's own wander; beyond
// it the cutoff rises by kCutoffPerLead cycles per frame for each further multiple, so that
// a marker turning several degrees a frame is followed within about a frame.
constexpr double kStillLead = 3.0;
constexpr double kCutoffPerLead = 0.5;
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
    if (motion.noiseSamples == 0) return 1.0;  // nothing known yet of the noise: the measurement
    // What the lead's average reaches with noise alone.
    const double noiseLead = std::sqrt(motion.noise * kLeadShare / (2.0 - kLeadShare));
    const double excess =
        std::max(0.0, cv::norm(motion.lead) / std::max(noiseLead, 1e-12) - kStillLead);
    const double share = std::max(smoothingFactor(kStillCutoff + kCutoffPerLead * excess, dt),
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
