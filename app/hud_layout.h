#pragma once

#include <arviewer/camera.h>
#include <arviewer/pose.h>

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "frame_viewport.h"
#include "hud_drawer.h"
#include "marker.h"

// What the heads-up display draws, worked out from the pass's markers and the way the frame is
// drawn: outlines and ids on the markers, their axes with poses, the pass rate in a corner.

// How the frame lies in the window, so that marks drawn over it land where it shows them.
struct DrawnFrame {
    cv::Size frameSize;  // the frame the markers' corners are pixels of
    FrameViewport viewport;
    // With models on poses: the camera they are drawn through, which the axes are projected
    // through too.
    std::optional<arv::CameraModel> poseCamera;
    // When the frame is drawn straightened: the lens it was filmed through. The corners, found
    // in the lens's frame, are carried into the straightened view (poseCamera's).
    std::optional<arv::CameraModel> lens;
    double markerSide = 1.0;  // the axes' length, in the poses' unit
};

// Where the frame's pixel point (centres at whole numbers, y down) shows in the window, in
// window pixels from its top-left corner.
cv::Point2f frameToWindow(cv::Point2f point, cv::Size frameSize, const FrameViewport& viewport);

// Each marker's outline through its four corners and, for a marker whose code was read, its id
// just above the outline; with a pose (and a pose camera), its axes from its centre: x red,
// y green, z blue, one marker side long. Axes reaching behind the camera are left out.
HudPicture markerMarks(const std::vector<arv::detail::Marker>& markers,
                       const std::vector<std::optional<arv::MarkerPose>>& poses,
                       const DrawnFrame& frame);

// The pass rate at the window's top-left corner, and beneath it whether playing is paused.
std::vector<HudText> statusTexts(double passesPerSecond, bool paused);
