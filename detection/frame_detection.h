#pragma once

#include <arviewer/detector.h>
#include <arviewer/trace.h>

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "camera_model.h"
#include "marker.h"
#include "marker_pose.h"
#include "oriented_marker.h"
#include "pose_tracking.h"
#include "quad.h"

namespace arv::detail {

// The viewer's per-frame processing up to the markers: the captured frame scaled to the
// processing width (resized), turned grey and searched. The scanner and the benchmarks run
// this same step, so that they report what the viewer sees. A trace, when given, is cleared and
// gets this frame's stages, scaling and grey conversion included (see detectMarkers).
// A frame beyond fitsProcessingBounds is refused: false, nothing made for it, and the lists and
// resized emptied.
bool findMarkersInFrame(const cv::Mat& frame, cv::Mat& resized, std::vector<Marker>& markers,
                        std::vector<cv::Mat>& canonicalMarkers, DetectionTrace* trace = nullptr);

struct DetectionOptions {
    DetectionOptions(DetectionMode mode = DetectionMode::Contour) : mode(mode) {}

    // Contour: the detection above, exactly; Robust: small, distant and steep markers,
    // sub-pixel oriented corners.
    DetectionMode mode;
    // Also each robust marker's pose (the robust mode's corners are what it is measured from).
    bool pose = false;
    // The camera's intrinsics, for images of any size; without them, a guess from the frame.
    std::optional<CameraModel> camera;
    // The black square's side, in the unit the poses are given in.
    double markerSide = 1.0;
    // Flip each frame left to right before anything else, as a selfie camera's preview shows
    // it: every mirrored code reads as another valid code, so a mirrored source gives wrong ids
    // without it, and nothing in the image can tell.
    bool mirror = false;
    // With poses, each tracked marker's pose filtered over the frames (see pose_smoothing.h),
    // steady on a still marker, for drawing; without it each frame's pose is its own
    // measurement, only the choice between its two tilts following the marker's track.
    bool smooth = false;
    // The robust mode searches a source wider than the processing frame in its own grey and
    // needs no colour processing frame for it: without this, resized is left empty there and
    // unscaled keeps the frame it would be made from, for a caller that wants it only now and
    // then (it costs a millisecond a frame at 1920 x 1080).
    bool scaleColour = true;
};

// What the per-frame step finds in one frame. In the default mode markers and canonicalMarkers
// pair up entry by entry. The robust mode reads each code from the source itself and makes no
// canonical images (canonicalMarkers stays empty; a marker's square is kCanonicalSize a side);
// there oriented holds the reading each entry of markers was made from, and with poses, poses
// the pose of each (none where the corners admit none), and sourceCorners the corners of each in
// pixels of the frame given (flipped, with mirror), as measured where the frame is wider than the
// processing frame. tracks follows the markers' poses from one frame to the next. unscaled is
// the frame resized would have been made from (flipped, with mirror; the caller's pixels, not a
// copy, without), where scaleColour is off and the robust mode skipped it; else empty.
struct FrameDetection {
    cv::Mat resized;
    cv::Mat unscaled;
    cv::Mat gray;  // the default mode's: resized in grey, as it was searched
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonicalMarkers;
    std::vector<OrientedMarker> oriented;
    std::vector<Quad> sourceCorners;
    std::vector<std::optional<MarkerPose>> poses;
    PoseTracks tracks;
};

// Forgets the markers followed so far, for a result that goes on with frames of another input
// (a new file, video or camera, or a video started over): its first frame's poses are then
// each measured on their own, as a single picture's are.
void forgetTracks(FrameDetection& result);

// The camera the poses of a frame of the given (processing) size are measured with.
CameraModel cameraForFrame(const DetectionOptions& options, cv::Size frameSize);

// The per-frame step in the chosen mode. The robust mode searches the source at its own
// resolution when it is wider than the processing frame and reports in processing-frame pixels.
// Poses follow each marker from one call to the next on the same result (see pose_tracking.h),
// so a video's frames should go through one FrameDetection in order, and forgetTracks
// called on it before the frames of the next input. A trace, when given, is cleared and gets this
// frame's stages, the pose included when it is on (see detectMarkersRobust).
// (False, with result emptied, for a frame beyond fitsProcessingBounds.)
bool findMarkersInFrame(const cv::Mat& frame, const DetectionOptions& options,
                        FrameDetection& result, DetectionTrace* trace = nullptr);

}  // namespace arv::detail
