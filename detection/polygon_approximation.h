#pragma once

#include <vector>

#include "contours.h"

namespace arv::detail {

// Whether cv::approxPolyDP(contour, corners, epsilon, true) makes a quadrilateral; if so,
// corners gets its four vertices in the same order. The same arithmetic, but it stops as soon
// as the polygon must end up with more than four vertices.
bool approximatesQuadrilateral(const Contour& contour, double epsilon,
                               std::vector<cv::Point>& corners);

// cv::approxPolyDP(contour, polygon, epsilon, true), the same arithmetic, for points of a frame
// at most 32767 pixels across: without its per-call overhead on the short outlines of a frame.
void approximatePolygon(const Contour& contour, double epsilon, std::vector<cv::Point>& polygon);

}  // namespace arv::detail
