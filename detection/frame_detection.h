#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "marker.h"

// The viewer's per-frame processing up to the markers: the captured frame scaled to the
// processing width (resized), turned grey and searched. The scanner and the benchmarks run
// this same step, so that they report what the viewer sees.
void findMarkersInFrame(const cv::Mat& frame, cv::Mat& resized, std::vector<Marker>& markers,
                        std::vector<cv::Mat>& canonicalMarkers);
