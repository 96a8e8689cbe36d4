#pragma once

#include <arviewer/trace.h>

#include <opencv2/core.hpp>
#include <vector>

#include "oriented_marker.h"
#include "quad.h"

namespace arv::detail {

// The robust detection of one frame. gray is the frame in grey at the resolution it is to be
// searched at (the source's own when it is wider than the processing frame); frameSize is the
// size of the frame scaled to 640 wide, whose coordinates the results are given in. Replaces
// the contents of markers; only markers whose code was read are listed. A trace, when given,
// gets the time of each stage (and, if it asks for them, the dark pixels, the outlines found,
// every outline after refinement with its id or -1, and the cells sampled of each).
void detectMarkersRobust(const cv::Mat& gray, cv::Size frameSize,
                         std::vector<OrientedMarker>& markers, DetectionTrace* trace = nullptr);

// The same, with each marker's corners also as measured, in pixels of gray (measuredCorners[i]
// for markers[i], replaced): exact where gray is finer than the frame.
void detectMarkersRobust(const cv::Mat& gray, cv::Size frameSize,
                         std::vector<OrientedMarker>& markers, std::vector<Quad>& measuredCorners,
                         DetectionTrace* trace = nullptr);

}  // namespace arv::detail
