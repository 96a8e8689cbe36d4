#include <arviewer/detector.h>
#include <arviewer/version.h>

#include "frame_detection.h"
#include "frame_mapping.h"
#include "frame_scaling.h"

namespace arv {

const char* version() { return ARVIEWER_VERSION_STRING; }

struct Detector::State {
    DetectorOptions options;
    detail::DetectionOptions frameOptions;
    detail::FrameDetection found;
};

namespace {

detail::DetectionOptions frameOptionsOf(const DetectorOptions& options) {
    detail::DetectionOptions frame(options.mode == DetectionMode::Robust || options.pose
                                       ? DetectionMode::Robust
                                       : DetectionMode::Contour);
    frame.pose = options.pose;
    frame.camera = options.camera;
    frame.markerSide = options.markerSide;
    frame.mirror = options.mirror;
    frame.smooth = options.smooth;
    return frame;
}

}  // namespace

Detector::Detector(DetectorOptions options) : state_(std::make_unique<State>()) {
    state_->options = std::move(options);
    state_->frameOptions = frameOptionsOf(state_->options);
}

Detector::~Detector() = default;
Detector::Detector(Detector&&) noexcept = default;
Detector& Detector::operator=(Detector&&) noexcept = default;

const DetectorOptions& Detector::options() const { return state_->options; }

void Detector::startInput() { detail::forgetTracks(state_->found); }

std::vector<Detection> Detector::detect(const cv::Mat& image, DetectionTrace* trace) {
    std::vector<Detection> detections;
    detail::FrameDetection& found = state_->found;
    if (!detail::findMarkersInFrame(image, state_->frameOptions, found, trace)) return detections;
    const cv::Size frameSize = found.resized.size();
    const auto toImage = [&](cv::Point2f p) {
        return detail::frameToSource(p, image.size(), frameSize);
    };
    if (state_->frameOptions.mode == DetectionMode::Robust) {
        for (size_t i = 0; i < found.oriented.size(); ++i) {
            const detail::OrientedMarker& marker = found.oriented[i];
            Detection detection;
            detection.id = marker.id;
            for (size_t k = 0; k < 4; ++k) detection.corners[k] = toImage(marker.corners[k]);
            detection.center = toImage(marker.center());
            detection.rotation = marker.rotation;
            detection.symmetric = marker.symmetric;
            detection.erased = marker.erased;
            detection.confidence = 1.0;
            if (i < found.poses.size()) detection.pose = found.poses[i];
            detections.push_back(detection);
        }
        return detections;
    }
    for (const detail::Marker& marker : found.markers) {
        if (marker.id < 0) continue;
        Detection detection;
        detection.id = marker.id;
        for (size_t k = 0; k < 4; ++k) detection.corners[k] = toImage(marker.corners[k]);
        detection.center = toImage(marker.center);
        detection.confidence = 1.0;
        detections.push_back(detection);
    }
    return detections;
}

}  // namespace arv
