#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "quad.h"

namespace arv::detail {

// The square whose four sides show as straight runs along a dark region's outline, when only
// parts of them show: a corner hidden by a finger or outside the frame, a highlight or a
// fingertip biting into a side, a speck of shadow grown onto one. The outline's straight runs
// are lines; the four whose crossings make a convex quadrilateral that holds the region and
// covers most of its own outline with runs win, at most one of them along the frame's edge
// (which shows the frame's end rather than the square's, and so covers nothing). Corners may
// lie outside the frame. False when no four runs do.
bool quadFromVisibleEdges(const std::vector<cv::Point>& outline, cv::Size frameSize, Quad& quad);

// Whether the segment from a to b runs along an edge of a frame of that size: within a pixel
// of its outermost pixels or of the ring inside them.
bool alongFrameEdge(cv::Point a, cv::Point b, cv::Size frame);

}  // namespace arv::detail
