#pragma once

#include <opencv2/core.hpp>

#include "oriented_marker.h"
#include "quad.h"

// Names the marker whose code cells read bitGrid (rows and columns as sampled from corner 0
// of blackSquare): the quarter turn of the grid that is a valid code gives the id and tells
// which corner is the printed top-left, and the corners are listed from there. When several
// turns are valid the smallest id wins, then the turn nearest upright in the image, and the
// marker is flagged symmetric. False when no turn is a valid code.
bool orientMarker(const cv::Mat& bitGrid, const Quad& blackSquare, OrientedMarker& marker);

// Quarter turns clockwise from upright of a marker whose corners run from its printed
// top-left, judged by where its top edge faces in the image.
int imageRotation(const Quad& orientedCorners);
