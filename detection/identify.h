#pragma once

#include <vector>

#include "marker.h"

namespace arv::detail {

// The 5 by 5 code cells of a binarised canonical image (7 cells across, the outer ring being
// the border): a cell is 1 when more than half of its pixels are white.
cv::Mat readBitGrid(const cv::Mat& canonicalMarker);

// Sets the id of marker i from canonical image i: the identifier of the first of the four
// quarter turns whose code is valid, or -1 when none is.
void identifyMarkers(const std::vector<cv::Mat>& canonicalMarkers, std::vector<Marker>& markers);

}  // namespace arv::detail
