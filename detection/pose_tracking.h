#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "camera_model.h"
#include "marker_pose.h"
#include "oriented_marker.h"
#include "pose_smoothing.h"

namespace arv::detail {

// One marker followed from frame to frame. A small or near-frontal square fits two mirror-image
// tilts about equally well, and noise can make the wrong one fit better in a single frame: the
// track holds to one tilt, following it by the nearer of the two candidates each frame, and
// gives it up only after several frames in a row clearly fit the other better. Where the two
// tilts lie near each other, the pose is the mean over the fits between them, weighed by
// their likelihood and the track's evidence for its tilt: near face on while the corners cannot
// tell, and on the track's side as they begin to.
struct PoseTrack {
    int id = -1;
    cv::Point2f center;  // where the marker was last seen, processing-frame pixels
    double side = 0.0;   // its mean edge length there, pixels
    int lastFrame = 0;
    // The tilt held to, as a rotation averaged over recent frames, and the mirror tilt's
    // rotation in the last frame that had one.
    cv::Vec3d held;
    std::optional<cv::Vec3d> mirror;
    int contraryFrames = 0;  // frames in a row whose corners clearly fitted the mirror tilt
    // The corners' noise (variance per coordinate, pixels squared) as the best fits' errors
    // show it, and how many frames it is averaged over.
    double cornerNoise = 0.0;
    int noiseFrames = 0;
    double evidence = 0.0;  // the log-odds of the held tilt over the mirror, from recent frames
    PoseFilter filter;      // the held tilt's poses, filtered (with smoothing on)
    int filteredFrame = 0;  // the frame the filter last took
};

// Every marker followed so far in one video, camera or sequence of frames.
struct PoseTracks {
    int frame = 0;  // frames measured so far
    std::vector<PoseTrack> tracks;
};

// The poses of one frame's markers (none where the corners admit none), each followed on the
// track of the same id nearest it within reach, or starting a track; with smooth, filtered
// along it (see pose_smoothing.h), a frame that clearly fits the tilt the track does not hold
// showing the filtered pose instead. A marker is within reach of a track when its centre is
// at most a marker's side from where the track last saw it for each frame since; tracks unseen
// for several frames are dropped.
std::vector<std::optional<MarkerPose>> trackPoses(const std::vector<OrientedMarker>& markers,
                                                  const CameraModel& camera, double markerSide,
                                                  bool smooth, PoseTracks& tracks);

}  // namespace arv::detail
