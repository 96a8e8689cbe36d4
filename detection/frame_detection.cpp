#include "frame_detection.h"

#include <opencv2/imgproc.hpp>

#include "detect_markers.h"
#include "detect_markers_robust.h"
#include "frame_scaling.h"
#include "marker_from_oriented.h"

void findMarkersInFrame(const cv::Mat& frame, cv::Mat& resized, std::vector<Marker>& markers,
                        std::vector<cv::Mat>& canonicalMarkers) {
    cv::Mat gray;
    scaleFrame(frame, resized);
    toGray(resized, gray);
    detectMarkers(gray, markers, canonicalMarkers);
}

namespace {

// The robust mode measures at the source's resolution when that is finer than the
// processing frame's.
void findMarkersRobust(const cv::Mat& frame, FrameDetection& result) {
    scaleFrame(frame, result.resized);
    cv::Mat gray;
    toGray(frame.cols > kProcessingWidth ? frame : result.resized, gray);
    detectMarkersRobust(gray, result.resized.size(), result.oriented);
    for (const OrientedMarker& oriented : result.oriented) {
        const Marker& marker = result.markers.emplace_back(markerFromOriented(oriented));
        result.canonicalMarkers.push_back(
            canonicalImageFromSource(marker, gray, result.resized.size()));
    }
}

}  // namespace

void findMarkersInFrame(const cv::Mat& frame, const DetectionOptions& options,
                        FrameDetection& result) {
    result.markers.clear();
    result.canonicalMarkers.clear();
    result.oriented.clear();
    if (options.mode == DetectionMode::Robust) {
        findMarkersRobust(frame, result);
        return;
    }
    findMarkersInFrame(frame, result.resized, result.markers, result.canonicalMarkers);
}
