#include <arviewer/detector.h>
#include <arviewer/version.h>

#include <algorithm>

#include "canonical_confidence.h"
#include "canonical_warp.h"
#include "frame_detection.h"
#include "frame_mapping.h"
#include "frame_scaling.h"

namespace arv {

using namespace detail;

const char* version() { return ARVIEWER_VERSION_STRING; }

struct Detector::State {
    DetectorOptions options;
    DetectionOptions frameOptions;
    FrameDetection found;
};

namespace {

DetectionOptions frameOptionsOf(const DetectorOptions& options) {
    DetectionOptions frame(options.mode == DetectionMode::Robust || options.pose
                               ? DetectionMode::Robust
                               : DetectionMode::Contour);
    frame.pose = options.pose;
    frame.camera = options.camera;
    frame.markerSide = options.markerSide;
    frame.mirror = options.mirror;
    frame.smooth = options.smooth;
    frame.scaleColour = false;  // made when scaledImage() asks for it
    return frame;
}

// The four corners and their mean.
void setCorners(Detection& detection, const std::array<cv::Point2d, 4>& corners) {
    detection.corners = corners;
    detection.center = (corners[0] + corners[1] + corners[2] + corners[3]) / 4.0;
}

// The robust mode's markers, their corners as measured in the caller's image where it was
// searched at its own resolution, else mapped from the processing frame they were measured in.
std::vector<Detection> robustDetections(const FrameDetection& found, cv::Size imageSize) {
    std::vector<Detection> detections;
    const cv::Size frameSize = processingSize(imageSize);
    const bool measuredInImage = imageSize.width > frameSize.width;
    for (size_t i = 0; i < found.oriented.size(); ++i) {
        const OrientedMarker& marker = found.oriented[i];
        Detection& detection = detections.emplace_back();
        detection.id = marker.id;
        std::array<cv::Point2d, 4> corners;
        for (size_t k = 0; k < corners.size(); ++k)
            corners[k] = measuredInImage
                             ? cv::Point2d(found.sourceCorners[i][k])
                             : frameToSource(cv::Point2d(marker.corners[k]), imageSize, frameSize);
        setCorners(detection, corners);
        detection.rotation = marker.rotation;
        detection.symmetric = marker.symmetric;
        detection.erased = marker.erased;
        detection.confidence = marker.confidence;
        if (i < found.poses.size()) detection.pose = found.poses[i];
    }
    return detections;
}

// The contour mode's squares (those read, or all of them), their whole-pixel corners in the
// 640-wide frame mapped to the caller's image, each read code's confidence measured on its
// canonical image in grey, warped again from the grey frame the detection searched (it keeps
// only the binarised canonical images).
std::vector<Detection> contourDetections(const FrameDetection& found, bool includeUnread,
                                         cv::Size imageSize) {
    std::vector<Detection> detections;
    const cv::Size frameSize = found.resized.size();
    const auto toImage = [&](cv::Point p) {
        return frameToSource(cv::Point2d(p), imageSize, frameSize);
    };
    cv::Mat canonical;
    for (const Marker& marker : found.markers) {
        if (marker.id < 0 && !includeUnread) continue;
        Detection& detection = detections.emplace_back();
        detection.id = marker.id;
        for (size_t k = 0; k < 4; ++k) detection.corners[k] = toImage(marker.corners[k]);
        detection.center = toImage(marker.center);
        if (marker.id < 0) continue;
        warpToCanonical(found.gray, marker.fromCanonical, canonical);
        detection.confidence = canonicalCodeConfidence(canonical);
    }
    return detections;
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

const cv::Mat& Detector::scaledImage() const {
    FrameDetection& found = state_->found;
    if (found.resized.empty() && !found.unscaled.empty()) {
        scaleFrame(found.unscaled, found.resized);
        found.unscaled.release();
    }
    return found.resized;
}

void Detector::startInput() { forgetTracks(state_->found); }

std::vector<Detection> Detector::detect(const cv::Mat& image, DetectionTrace* trace) {
    const DetectorOptions& options = state_->options;
    FrameDetection& found = state_->found;
    if (!findMarkersInFrame(image, state_->frameOptions, found, trace)) return {};
    std::vector<Detection> detections =
        state_->frameOptions.mode == DetectionMode::Robust
            ? robustDetections(found, image.size())
            : contourDetections(found, options.includeUnread, image.size());
    const auto tooUnsure = [&](const Detection& d) {
        return d.id >= 0 && d.confidence < options.minConfidence;
    };
    detections.erase(std::remove_if(detections.begin(), detections.end(), tooUnsure),
                     detections.end());
    return detections;
}

}  // namespace arv
