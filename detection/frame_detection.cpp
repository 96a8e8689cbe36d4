#include "frame_detection.h"

#include <opencv2/imgproc.hpp>

#include "detect_markers.h"
#include "detect_markers_robust.h"
#include "detection_trace.h"
#include "frame_scaling.h"
#include "marker_from_oriented.h"

bool findMarkersInFrame(const cv::Mat& frame, cv::Mat& resized, std::vector<Marker>& markers,
                        std::vector<cv::Mat>& canonicalMarkers, DetectionTrace* trace) {
    if (trace) trace->clear();
    if (!fitsProcessingBounds(frame.size())) {
        resized.release();
        markers.clear();
        canonicalMarkers.clear();
        return false;
    }
    StageTimer timer(trace);
    cv::Mat gray;
    scaleFrame(frame, resized);
    timer.lap("scale");
    toGray(resized, gray);
    timer.lap("grey");
    detectMarkers(gray, markers, canonicalMarkers, trace);
    return true;
}

namespace {

// The robust mode measures at the source's resolution when that is finer than the
// processing frame's.
void findMarkersRobust(const cv::Mat& frame, FrameDetection& result, DetectionTrace* trace) {
    StageTimer timer(trace);
    scaleFrame(frame, result.resized);
    timer.lap("scale");
    cv::Mat gray;
    toGray(frame.cols > kProcessingWidth ? frame : result.resized, gray);
    timer.lap("grey");
    detectMarkersRobust(gray, result.resized.size(), result.oriented, trace);
    for (const OrientedMarker& oriented : result.oriented)
        result.markers.push_back(markerFromOriented(oriented));
}

// The pose of the same marker in the frame before, if it had one: the same id, nearest.
const MarkerPose* previousPose(const OrientedMarker& marker,
                               const std::vector<OrientedMarker>& previousMarkers,
                               const std::vector<std::optional<MarkerPose>>& previousPoses) {
    const MarkerPose* nearest = nullptr;
    double nearestDistance = 0.0;
    // Poses pair up with the markers, or there are none: the frame before may have been
    // searched without them.
    for (size_t i = 0; i < previousPoses.size(); ++i) {
        if (previousMarkers[i].id != marker.id || !previousPoses[i]) continue;
        const double distance = cv::norm(previousMarkers[i].center() - marker.center());
        if (!nearest || distance < nearestDistance)
            nearest = &*previousPoses[i], nearestDistance = distance;
    }
    return nearest;
}

void estimatePoses(const DetectionOptions& options,
                   const std::vector<OrientedMarker>& previousMarkers,
                   const std::vector<std::optional<MarkerPose>>& previousPoses,
                   FrameDetection& result) {
    const CameraModel camera = cameraForFrame(options, result.resized.size());
    for (const OrientedMarker& marker : result.oriented) {
        MarkerPose pose;
        const MarkerPose* previous = previousPose(marker, previousMarkers, previousPoses);
        if (estimateMarkerPose(marker.corners, camera, options.markerSide, previous, pose)) {
            result.poses.emplace_back(pose);
        } else {
            result.poses.emplace_back();
        }
    }
}

}  // namespace

CameraModel cameraForFrame(const DetectionOptions& options, cv::Size frameSize) {
    return options.camera ? scaledCamera(*options.camera, frameSize) : guessedCamera(frameSize);
}

bool findMarkersInFrame(const cv::Mat& source, const DetectionOptions& options,
                        FrameDetection& result, DetectionTrace* trace) {
    cv::Mat flipped;
    if (options.mirror && !source.empty()) cv::flip(source, flipped, 1);
    const cv::Mat& frame = options.mirror ? flipped : source;
    const std::vector<OrientedMarker> previousMarkers = std::move(result.oriented);
    const std::vector<std::optional<MarkerPose>> previousPoses = std::move(result.poses);
    result.markers.clear();
    result.canonicalMarkers.clear();
    result.oriented.clear();
    result.poses.clear();
    if (options.mode == DetectionMode::Specified && !options.pose)
        return findMarkersInFrame(frame, result.resized, result.markers, result.canonicalMarkers,
                                  trace);
    if (trace) trace->clear();
    if (!fitsProcessingBounds(frame.size())) {
        result.resized.release();
        return false;
    }
    findMarkersRobust(frame, result, trace);
    if (!options.pose) return true;
    StageTimer timer(trace);
    estimatePoses(options, previousMarkers, previousPoses, result);
    timer.lap("pose");
    return true;
}
