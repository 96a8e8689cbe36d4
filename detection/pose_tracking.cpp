#include "pose_tracking.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "rotations.h"

namespace arv::detail {

namespace {

// A marker may move this many of its own sides a frame and still be the same one: a quick
// hand moves a marker about half its side a frame at 30 frames a second.
constexpr double kReachSidesPerFrame = 1.0;
// A marker is followed up to this many frames after its track last saw it (1: in the frame
// before): one lost behind a passing finger for a moment still comes back on its track.
constexpr int kLongestGap = 5;
// Frames in a row that must clearly fit the mirror tilt before the track takes it: a single
// noisy frame (or two) never turns a still marker over for longer than it lasts.
constexpr int kContraryFrames = 3;
// A frame counts against the held tilt when the other fits its corners this much better (RMS
// errors): the true tilt's fit is several times better than its mirror's on a 36-48 px marker
// tilted 10 degrees, while a nearly face-on one, whose two tilts the corners cannot tell
// apart, often has one fit twice as well as the other by chance (a lower bar turns the track
// at random as a marker turns through face on).
constexpr double kWorseFit = 3.0;
// Each frame's share in the held rotation, which the candidates are matched against: enough
// to follow a turning marker, little enough that one noisy frame does not carry it off.
constexpr double kHeldShare = 0.5;
// The corner noise's average spans about twenty frames once it has that many.
constexpr double kNoiseShare = 0.05;
// A floor under the corner noise variance (pixels squared), far below any real corners' noise,
// so that exact corners do not divide by zero.
constexpr double kLeastCornerNoise = 1e-6;
// A frame's fits are weighed by their likelihood taken to the power 1/kLikelihoodPower: the
// corners' errors vary between frames far more along the pose than the residuals left by one
// frame's fit show (a nearly face-on marker's fits say one tilt or the other by several
// log-likelihood units at random), and a flatter likelihood measured steadier on such a marker
// without moving a clearly tilted one (the video pose harness: 2, 4, 8 and 16 tried).
constexpr double kLikelihoodPower = 8.0;
// The track's evidence for the held tilt: each frame's log-likelihood ratio added to this
// share of the evidence before, so that it speaks for the last five frames or so, and kept
// within kMostEvidence, so that a marker turned over is believed within a few frames.
constexpr double kEvidenceMemory = 0.8;
constexpr double kMostEvidence = 30.0;
// Two candidates this many degrees apart or more lie in separate valleys of the fit (a marker
// tilted 10 degrees has its two about 20 apart): the pose is the shown one. Nearer, the
// valley's mean enters in proportion to how near they are.
constexpr double kValleyDegrees = 16.0;
// Fits weighed along the valley, its two ends included.
constexpr int kValleySamples = 17;
// The share of the track's evidence in the weights: the pose shown leans on this frame's
// corners, so that a marker turning through face on is shown turned as soon as they say so;
// the pose filtered leans on the track, as the filter's average must not wander to the other
// tilt while it goes through face on slowly (shares of 0.25, 0.5 and 1 tried).
constexpr double kShownPriorShare = 0.25;
constexpr double kFilteredPriorShare = 1.0;

double meanSide(const OrientedMarker& marker) {
    double sum = 0.0;
    for (size_t k = 0; k < marker.corners.size(); ++k)
        sum += cv::norm(marker.corners[k] - marker.corners[(k + 1) % marker.corners.size()]);
    return sum / marker.corners.size();
}

// The track of the marker's id nearest it within reach that this frame has not continued yet.
PoseTrack* trackWithinReach(const OrientedMarker& marker, double side, int frame,
                            std::vector<PoseTrack>& tracks, const std::vector<bool>& continued) {
    PoseTrack* nearest = nullptr;
    double nearestDistance = 0.0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const PoseTrack& track = tracks[i];
        if (continued[i] || track.id != marker.id || frame - track.lastFrame > kLongestGap)
            continue;
        const double distance = cv::norm(track.center - marker.center());
        const double reach =
            kReachSidesPerFrame * std::max(side, track.side) * (frame - track.lastFrame);
        if (distance <= reach && (!nearest || distance < nearestDistance))
            nearest = &tracks[i], nearestDistance = distance;
    }
    return nearest;
}

// Which candidate is the held tilt's: the nearer to it, or the only one.
size_t heldCandidate(const PoseTrack& track, const std::vector<MarkerPose>& candidates) {
    if (candidates.size() == 1) {
        const bool mirrored = track.mirror && rotationAngle(candidates[0].rvec, *track.mirror) <
                                                  rotationAngle(candidates[0].rvec, track.held);
        return mirrored ? 1 : 0;  // 1: none of the candidates is the held tilt's
    }
    return rotationAngle(candidates[1].rvec, track.held) <
                   rotationAngle(candidates[0].rvec, track.held)
               ? 1
               : 0;
}

// The candidate this frame shows, and what it tells the track. The held tilt's candidate is
// shown unless the other clearly fits better. Each frame whose corners fit the other tilt
// better by kWorseFit counts against the held one, however small both errors are (below the
// floor under which one frame's errors say nothing, frames in a row still do); after
// kContraryFrames such frames in a row the track takes the other tilt. Returns whether the
// choice is the held tilt's.
bool chooseOnTrack(PoseTrack& track, const std::vector<MarkerPose>& candidates, size_t& choice) {
    const size_t held = heldCandidate(track, candidates);
    size_t other = 0;
    bool showsHeld = true, againstHeld = false;
    if (held >= candidates.size()) {  // only the mirror tilt fits at all
        showsHeld = false, againstHeld = true;
        track.mirror = candidates[0].rvec;
    } else {
        track.held = rotationToward(track.held, candidates[held].rvec, kHeldShare);
        if (candidates.size() > 1) {
            other = 1 - held;
            showsHeld = nearlyAsGood(candidates[held], candidates[other]);
            againstHeld = candidates[held].error > kWorseFit * candidates[other].error;
            track.mirror = candidates[other].rvec;
        }
    }
    choice = showsHeld ? held : other;
    track.contraryFrames = againstHeld ? track.contraryFrames + 1 : 0;
    if (track.contraryFrames < kContraryFrames) return showsHeld;
    choice = other;
    track.held = candidates[other].rvec;
    track.evidence = -track.evidence;  // what spoke against the tilt given up speaks for this one
    track.mirror.reset();
    track.contraryFrames = 0;
    return true;
}

// The pose to draw: a frame that shows the held tilt goes into its filter; one that clearly
// fits the other tilt is passed over, the filter's pose shown instead, so that a drawing does
// not flip for a frame. (Once the track takes the other tilt, the filter follows it as it
// does any quick turn.)
MarkerPose smoothedOnTrack(const MarkerPose& measured, bool held, int frame, PoseTrack& track) {
    if (!held && track.filter.started)
        return {track.filter.pose.rvec, track.filter.pose.tvec, measured.error};
    const MarkerPose smoothed = smoothPose(measured, frame - track.filteredFrame, track.filter);
    track.filteredFrame = frame;
    return smoothed;
}

// The passed-over candidate refined as the shown one is, where the two are near enough for
// the valley between them to count (see valleyMeans); as it came where they are not, or where
// refining slides it into the shown one's fit.
MarkerPose refinedOther(const OrientedMarker& marker, const CameraModel& camera, double markerSide,
                        const MarkerPose& shown, const MarkerPose& passedOver) {
    if (rotationAngle(passedOver.rvec, shown.rvec) * 180.0 / CV_PI >= kValleyDegrees)
        return passedOver;
    MarkerPose other = passedOver;
    if (!refineCandidate(marker.corners, camera, markerSide, other) ||
        rotationAngle(other.rvec, shown.rvec) < rotationAngle(other.rvec, passedOver.rvec))
        return passedOver;
    return other;
}

// The corners' noise variance on the track (pixels squared), kept off zero.
double noiseVariance(const PoseTrack& track) {
    return std::max(track.cornerNoise, kLeastCornerNoise);
}

// Updates the track's corner noise and its evidence for the held tilt with this frame's two
// fits; returns the evidence for the shown one. The better fit's squared errors, summed over
// the four corners (8 coordinates, 6 pose parameters fitted), average twice the noise variance.
double weighEvidence(const MarkerPose& shown, const MarkerPose& other, bool held,
                     PoseTrack& track) {
    const double best = std::min(shown.error, other.error);
    ++track.noiseFrames;
    track.cornerNoise +=
        std::max(1.0 / track.noiseFrames, kNoiseShare) * (2.0 * best * best - track.cornerNoise);
    const double variance = noiseVariance(track);
    // The log-likelihood ratio of the two fits, 4 (e_other^2 - e_shown^2) / (2 variance).
    const double forShown =
        2.0 * (other.error * other.error - shown.error * shown.error) / variance;
    track.evidence = std::clamp(kEvidenceMemory * track.evidence + (held ? forShown : -forShown),
                                -kMostEvidence, kMostEvidence);
    return held ? track.evidence : -track.evidence;
}

// The pose the given fraction of the way from one pose to another (0: from, 1: to), with the
// corners' error there.
// (turn is the rotations' path from one to the other.)
MarkerPose between(const CornerFit& fit, const RotationPath& turn, const MarkerPose& from,
                   const MarkerPose& to, double fraction) {
    MarkerPose pose{turn.at(fraction), from.tvec + fraction * (to.tvec - from.tvec), 0.0};
    pose.error = fit.error(pose);
    return pose;
}

// Where the pose lies, as a fraction of the way from the passed-over candidate (0) to the
// shown one (1): the mean over the valley of fits between them, each weighed by its
// likelihood and, through the prior, by the track's evidence for the shown tilt; one each for
// the pose shown and for the one filtered.
struct ValleyMeans {
    double shown = 1.0, filtered = 1.0;
};

ValleyMeans valleyMeans(const CornerFit& corners, const RotationPath& turn, const MarkerPose& other,
                        const MarkerPose& shown, double variance, double evidence) {
    const double apart = turn.angle() * 180.0 / CV_PI;
    const double share = std::max(0.0, 1.0 - apart / kValleyDegrees);
    if (share == 0.0) return {};
    std::array<double, kValleySamples> fit;  // log-likelihood, less the prior
    for (int i = 0; i < kValleySamples; ++i) {
        const double e =
            between(corners, turn, other, shown, static_cast<double>(i) / (kValleySamples - 1))
                .error;
        fit[i] = -2.0 * e * e / (variance * kLikelihoodPower);
    }
    const auto mean = [&](double priorShare) {
        double largest = -HUGE_VAL;
        std::array<double, kValleySamples> log;
        for (int i = 0; i < kValleySamples; ++i) {
            log[i] = fit[i] + priorShare * evidence * i / (kValleySamples - 1);
            largest = std::max(largest, log[i]);
        }
        double weights = 0.0, sum = 0.0;
        for (int i = 0; i < kValleySamples; ++i) {
            const double w = std::exp(log[i] - largest);
            weights += w, sum += w * i / (kValleySamples - 1);
        }
        return 1.0 - share * (1.0 - sum / weights);
    };
    return {mean(kShownPriorShare), mean(kFilteredPriorShare)};
}

// A track started on a marker's first frame: the better fit's tilt is held.
PoseTrack startedTrack(const OrientedMarker& marker, double side) {
    PoseTrack track;
    track.id = marker.id;
    track.center = marker.center();
    track.side = side;
    return track;
}

// The marker's pose in this frame on its track, whose tilts and filter it updates: one it
// continues (followed) or one it starts. None where the corners admit no pose.
std::optional<MarkerPose> poseOnTrack(const OrientedMarker& marker, bool followed, int frame,
                                      const CameraModel& camera, double markerSide, bool smooth,
                                      PoseTrack& track) {
    bool held = true;
    size_t choice = 0;
    std::optional<MarkerPose> chosen, passedOver;
    const PoseChoice choose = [&](const std::vector<MarkerPose>& candidates) {
        if (followed) {
            held = chooseOnTrack(track, candidates, choice);
            chosen = candidates[choice];
            if (candidates.size() > 1) passedOver = candidates[1 - std::min<size_t>(choice, 1)];
        } else {
            track.held = candidates[0].rvec;
            if (candidates.size() > 1) track.mirror = candidates[1].rvec;
        }
        return choice;
    };
    MarkerPose pose;
    if (!estimateMarkerPose(marker.corners, camera, markerSide, choose, pose)) return {};
    // Refining a nearly face-on square's tilt can slide it into the other tilt's fit: the
    // track's choice stands, unrefined.
    if (chosen && passedOver &&
        rotationAngle(pose.rvec, passedOver->rvec) < rotationAngle(pose.rvec, chosen->rvec))
        pose = *chosen;
    if (!passedOver) return smooth ? smoothedOnTrack(pose, held, frame, track) : pose;
    const MarkerPose other = refinedOther(marker, camera, markerSide, pose, *passedOver);
    const double evidence = weighEvidence(pose, other, held, track);
    const CornerFit fit(marker.corners, camera, markerSide);
    const RotationPath turn(other.rvec, pose.rvec);
    const ValleyMeans means = valleyMeans(fit, turn, other, pose, noiseVariance(track), evidence);
    if (!smooth) return between(fit, turn, other, pose, means.shown);
    return smoothedOnTrack(between(fit, turn, other, pose, means.filtered), held, frame, track);
}

}  // namespace

std::vector<std::optional<MarkerPose>> trackPoses(const std::vector<OrientedMarker>& markers,
                                                  const CameraModel& camera, double markerSide,
                                                  bool smooth, PoseTracks& tracks) {
    const int frame = ++tracks.frame;
    std::vector<PoseTrack>& known = tracks.tracks;
    std::vector<bool> continued(known.size(), false);
    std::vector<PoseTrack> started;
    std::vector<std::optional<MarkerPose>> poses;
    for (const OrientedMarker& marker : markers) {
        const double side = meanSide(marker);
        PoseTrack* found = trackWithinReach(marker, side, frame, known, continued);
        PoseTrack track = found ? *found : startedTrack(marker, side);
        poses.push_back(poseOnTrack(marker, found, frame, camera, markerSide, smooth, track));
        if (!poses.back()) continue;
        track.center = marker.center();
        track.side = side;
        track.lastFrame = frame;
        if (found) {
            continued[found - known.data()] = true;
            *found = std::move(track);
        } else {
            started.push_back(std::move(track));
        }
    }
    std::vector<PoseTrack> kept;
    for (PoseTrack& track : known)
        if (frame - track.lastFrame < kLongestGap) kept.push_back(std::move(track));
    for (PoseTrack& track : started) kept.push_back(std::move(track));
    known = std::move(kept);
    return poses;
}

}  // namespace arv::detail
