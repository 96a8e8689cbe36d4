/*
 * Wraps each detector in a function that takes a colour frame and returns a list of Found, so
 * callers can run them all alike. Our modes go through findMarkersInFrame and then one of two
 * readers that pick the result list to report; AprilTag converts to grey and detects by itself.
 * Each function keeps its working buffers between calls, so one detector must not run on two
 * threads at once.
 */
#include "bench_detectors.h"

#include <memory>
#include <opencv2/imgproc.hpp>

#include "frame_detection.h"
#include "marker_scene.h"
#ifdef AR_HAVE_APRILTAG
#include "apriltag_peer.h"

using namespace arv;
using namespace arv::detail;
#endif

namespace {

std::vector<Found> readMarkers(const FrameDetection& result) {
    std::vector<Found> found;
    for (const Marker& marker : result.markers) {
        if (marker.id == -1) continue;
        Found f{marker.id, {}};
        for (int k = 0; k < 4; ++k) f.corners[k] = cv::Point2f(marker.corners[k]);
        found.push_back(f);
    }
    return found;
}

// Corners are passed on in their stored order, which lets benchDetectors ask for
// CornerOrder::Printed here.
std::vector<Found> orientedMarkers(const FrameDetection& result) {
    std::vector<Found> found;
    for (const OrientedMarker& marker : result.oriented)
        found.push_back({marker.id, marker.corners});
    return found;
}

// Each detector keeps its buffers from frame to frame, as the viewer does.
template <std::vector<Found> (*Findings)(const FrameDetection&)>
std::function<std::vector<Found>(const cv::Mat&)> withBuffers(DetectionOptions options) {
    // The lambda's captures are const, but what the pointer refers to can still be written. Copies
    // of the returned function share this one result; each call of withBuffers makes a new one.
    auto result = std::make_shared<FrameDetection>();
    return [result, options](const cv::Mat& frame) {
        findMarkersInFrame(frame, options, *result);
        return Findings(*result);
    };
}

#ifdef AR_HAVE_APRILTAG
std::function<std::vector<Found>(const cv::Mat&)> aprilTagFinder() {
    auto detector = std::make_shared<AprilTagDetector>();
    auto gray = std::make_shared<cv::Mat>();
    return [detector, gray](const cv::Mat& frame) {
        cv::cvtColor(frame, *gray, cv::COLOR_BGR2GRAY);
        std::vector<Found> found;
        for (const TagDetection& tag : detector->detect(*gray)) {
            Found f{tag.id, {}};
            // Detection ran on the full-size frame, while Found is in pixels of the 640-wide one,
            // so each corner is converted using the source size.
            for (int k = 0; k < 4; ++k)
                f.corners[k] = toProcessingFrame(tag.corners[k], frame.size());
            found.push_back(f);
        }
        return found;
    };
}
#endif

}  // namespace

std::vector<BenchDetector> benchDetectors(bool mirror) {
    DetectionOptions specified{DetectionMode::Contour}, robust{DetectionMode::Robust};
    // Must come before the list is built, because withBuffers takes the options by value. The
    // AprilTag entry does not receive the flag.
    specified.mirror = robust.mirror = mirror;
    std::vector<BenchDetector> detectors = {
        {"default mode", "default", "squares whose code was not read (id -1) are left out", false,
         CornerOrder::AnyCyclic, withBuffers<readMarkers>(specified)},
        {"robust mode", "robust", "", false, CornerOrder::Printed,
         withBuffers<orientedMarkers>(robust)},
    };
#ifdef AR_HAVE_APRILTAG
    detectors.push_back({"AprilTag 3", "apriltag",
                         "tag36h11 twins of the scenes; 2 bits corrected, no decimation, one "
                         "thread, full resolution",
                         true, CornerOrder::AnyCyclic, aprilTagFinder()});
#endif
    return detectors;
}
