#pragma once

#include <vector>

#include "marker.h"

namespace arv::detail {

// Side of the square image a marker is rectified into.
constexpr int kCanonicalSize = 100;

// Its corners as single-precision points: top left, top right, bottom right, bottom left.
const std::vector<cv::Point2f>& canonicalSquareCorners();

// Stores in marker the perspective transform that takes these corners (four, clockwise as seen)
// to the corners of the canonical square, and its inverse.
void setCanonicalTransforms(const std::vector<cv::Point2f>& corners, Marker& marker);

// For every marker (four corners each): stores the perspective transform that takes its
// corners to the corners of the canonical square (corner 0 top left, then clockwise) and the
// inverse, and appends the rectified grey image, black where the square leaves the frame.
void makeCanonicalImages(const cv::Mat& gray, std::vector<Marker>& markers,
                         std::vector<cv::Mat>& canonicalMarkers);

}  // namespace arv::detail
