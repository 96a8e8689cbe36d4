#include "frame_detection.h"

#include "detect_markers.h"
#include "frame_scaling.h"

void findMarkersInFrame(const cv::Mat& frame, cv::Mat& resized, std::vector<Marker>& markers,
                        std::vector<cv::Mat>& canonicalMarkers) {
    cv::Mat gray;
    scaleFrame(frame, resized);
    toGray(resized, gray);
    detectMarkers(gray, markers, canonicalMarkers);
}
