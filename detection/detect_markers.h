#pragma once

#include <vector>

#include "marker.h"

// Thresholds of the detection run on every frame.
constexpr int kMinContourPoints = 100;
constexpr float kMinSquaredSideLength = 1.0f;

// The whole detection of one grey frame: markers gets one entry per distinct square, with
// centre, transforms and id (-1 when no valid code was read), and canonicalMarkers the
// binarised canonical image of each, in the same order. Both lists are replaced.
void detectMarkers(const cv::Mat& gray, std::vector<Marker>& markers,
                   std::vector<cv::Mat>& canonicalMarkers);
