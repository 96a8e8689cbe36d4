#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "marker.h"
#include "oriented_marker.h"

// The viewer's per-frame processing up to the markers: the captured frame scaled to the
// processing width (resized), turned grey and searched. The scanner and the benchmarks run
// this same step, so that they report what the viewer sees.
void findMarkersInFrame(const cv::Mat& frame, cv::Mat& resized, std::vector<Marker>& markers,
                        std::vector<cv::Mat>& canonicalMarkers);

enum class DetectionMode {
    Specified,  // the detection above, exactly
    Robust,     // small, distant and steep markers, sub-pixel oriented corners
};

struct DetectionOptions {
    DetectionMode mode = DetectionMode::Specified;
};

// What the per-frame step finds in one frame. markers and canonicalMarkers pair up entry by
// entry; in robust mode oriented holds the reading each entry of markers was made from.
struct FrameDetection {
    cv::Mat resized;
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonicalMarkers;
    std::vector<OrientedMarker> oriented;
};

// The per-frame step in the chosen mode. The robust mode searches the source at its own
// resolution when it is wider than the processing frame and reports in processing-frame pixels.
void findMarkersInFrame(const cv::Mat& frame, const DetectionOptions& options,
                        FrameDetection& result);
