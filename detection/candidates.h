#pragma once

#include <vector>

#include "contours.h"
#include "marker.h"

namespace arv::detail {

// Appends one candidate per contour whose polygon approximation (accuracy 5% of the contour
// length) is a convex quadrilateral with no squared side below minSquaredSideLength. Corners
// are stored clockwise as seen in the image, starting at the approximation's first vertex.
void findCandidates(const std::vector<Contour>& contours, std::vector<Marker>& candidates,
                    float minSquaredSideLength);

// The clockwise-sense test on corners 0, 1, 2: negative means counter-clockwise in the image.
double cornerOrientation(const std::vector<cv::Point>& corners);

}  // namespace arv::detail
