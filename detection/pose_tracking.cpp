#include "pose_tracking.h"

#include <algorithm>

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
    std::optional<MarkerPose> chosen, passedOver;
    const PoseChoice choose = [&](const std::vector<MarkerPose>& candidates) {
        size_t choice = 0;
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
    if (smooth) pose = smoothedOnTrack(pose, held, frame, track);
    return pose;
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
