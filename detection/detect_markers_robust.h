#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "oriented_marker.h"

// The robust detection of one frame. gray is the frame in grey at the resolution it is to be
// searched at (the source's own when it is wider than the processing frame); frameSize is the
// size of the frame scaled to 640 wide, whose coordinates the results are given in. Replaces
// the contents of markers; only markers whose code was read are listed.
void detectMarkersRobust(const cv::Mat& gray, cv::Size frameSize,
                         std::vector<OrientedMarker>& markers);
