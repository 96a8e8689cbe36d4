#pragma once

#include <vector>

#include "contours.h"

// Whether cv::approxPolyDP(contour, corners, epsilon, true) makes a quadrilateral; if so,
// corners gets its four vertices in the same order. The same arithmetic, but it stops as soon
// as the polygon must end up with more than four vertices.
bool approximatesQuadrilateral(const Contour& contour, double epsilon,
                               std::vector<cv::Point>& corners);
