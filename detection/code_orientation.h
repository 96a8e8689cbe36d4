#pragma once

#include <opencv2/core.hpp>

#include "oriented_marker.h"
#include "quad.h"

namespace arv::detail {

// Names the marker whose code cells read `cells` (5 by 5, 0 black, 1 white, kUnknownCell
// unknown; rows and columns as sampled from corner 0 of blackSquare): the quarter turn of the
// cells that decodes as a valid code gives the id and tells which corner is the printed
// top-left, and the corners are listed from there. When several turns decode and every cell
// was read, the smallest id wins, then the turn nearest upright in the image, and the marker is
// flagged symmetric; with unknown cells, several turns that decode as different ids leave the
// marker unnamed.
// False when no turn decodes.
bool orientMarker(const cv::Mat& cells, const Quad& blackSquare, OrientedMarker& marker);

// Quarter turns clockwise from upright of a marker whose corners run from its printed
// top-left, judged by where its top edge faces in the image.
int imageRotation(const Quad& orientedCorners);

}  // namespace arv::detail
