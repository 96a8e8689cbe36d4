#pragma once

#include <arviewer/trace.h>

#include <vector>

#include "marker.h"

namespace arv::detail {

// Thresholds of the detection run on every frame.
constexpr int kMinContourPoints = 100;
constexpr float kMinSquaredSideLength = 1.0f;

// The whole detection of one grey frame: markers gets one entry per distinct square, with
// centre, transforms and id (-1 when no valid code was read), and canonicalMarkers the
// binarised canonical image of each, in the same order. Both lists are replaced. A trace, when
// given, gets the time of each stage (and, if it asks for them, the binarised frame, the
// contours, the candidates with their ids and their canonical images); the results are the
// same with it or without.
void detectMarkers(const cv::Mat& gray, std::vector<Marker>& markers,
                   std::vector<cv::Mat>& canonicalMarkers, DetectionTrace* trace = nullptr);

}  // namespace arv::detail
