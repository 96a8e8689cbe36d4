#pragma once

#include <arviewer/detection.h>

#include <optional>
#include <vector>

#include "marker.h"

// What the viewer draws from a detector's markers: each in the frame it shows (the detector's
// image scaled to 640 wide), in detection order, as the default detection makes them there
// (whole-pixel corners and centre, the transforms between the frame and the canonical square),
// and its pose when it has one.
struct FrameMarkers {
    std::vector<arv::detail::Marker> markers;
    std::vector<std::optional<arv::MarkerPose>> poses;
};

// The markers found in an image of imageSize, in its frame of frameSize. The robust mode's
// sub-pixel corners give the transforms; its centre is theirs rounded.
FrameMarkers markersInFrame(const std::vector<arv::Detection>& found, cv::Size imageSize,
                            cv::Size frameSize, bool robust);
