#pragma once

// The marker detection for programs outside the viewer, the one header they include:
// - detectMarkers: the default detection of a grey frame 640 pixels wide (scaleFrame, toGray);
// - detectMarkersRobust and OrientedMarker: small, steep and blurred markers, sub-pixel corners;
// - findMarkersInFrame with DetectionOptions and FrameDetection: the viewer's whole per-frame
//   step from a captured frame, in either mode, with each marker's pose on request;
// - estimateMarkerPose, MarkerPose, CameraModel and readCameraFile: poses from corners;
// - DetectionTrace: each stage's time, and pictures of what it found, when asked for.
// The headers below are installed beside this one.

#include "camera_model.h"
#include "detect_markers.h"
#include "detect_markers_robust.h"
#include "detection_trace.h"
#include "frame_detection.h"
#include "frame_scaling.h"
#include "marker.h"
#include "marker_pose.h"
#include "oriented_marker.h"
