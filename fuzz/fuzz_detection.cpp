// Any frame, of any shape, through the per-frame step in every mode, then the picture pasted
// over what each mode found; aborts when a result breaks what the step promises.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "bit_grid.h"
#include "canonical.h"
#include "frame_bytes.h"
#include "frame_detection.h"
#include "frame_scaling.h"
#include "fuzz_check.h"
#include "marker_from_oriented.h"
#include "picture_overlay.h"

using namespace arv;
using namespace arv::detail;

namespace {

// A calibrated camera of another shape than most frames, with distortion: the step rescales it
// to each frame.
CameraModel givenCamera() {
    CameraModel camera;
    camera.cameraMatrix = {812.25, 0, 641.75, 0, 809.5, 358.125, 0, 0, 1};
    camera.distortion = (cv::Mat_<double>(1, 5) << -0.28, 0.11, 0.0012, -0.0007, -0.021);
    camera.imageSize = {1280, 720};
    return camera;
}

// What an earlier frame left in the result, which every call must replace.
FrameDetection leftOver() {
    FrameDetection result;
    result.resized = cv::Mat(360, 640, CV_8UC3, cv::Scalar::all(0));
    OrientedMarker oriented;
    oriented.id = 7;
    oriented.corners = {{{300, 160}, {340, 160}, {340, 200}, {300, 200}}};
    result.oriented.push_back(oriented);
    result.markers.push_back(markerFromOriented(oriented));
    result.canonicalMarkers.emplace_back(kCanonicalSize, kCanonicalSize, CV_8UC1, cv::Scalar(0));
    result.poses.emplace_back(MarkerPose{{0.1, 0.0, 0.0}, {0.0, 0.0, 10.0}, 0.2});
    return result;
}

bool isFinite(cv::Point2f p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool isFinite(const cv::Vec3d& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void checkMarkers(const FrameDetection& result, bool robust) {
    // The robust mode makes no canonical images.
    FUZZ_CHECK(result.canonicalMarkers.size() == (robust ? 0 : result.markers.size()));
    for (size_t i = 0; i < result.markers.size(); ++i) {
        const Marker& marker = result.markers[i];
        FUZZ_CHECK(marker.corners.size() == 4);
        FUZZ_CHECK(marker.id >= -1 && marker.id <= kMaxMarkerId);
        if (robust) continue;
        const cv::Mat& canonical = result.canonicalMarkers[i];
        FUZZ_CHECK(canonical.size() == cv::Size(kCanonicalSize, kCanonicalSize));
        FUZZ_CHECK(canonical.type() == CV_8UC1);
    }
}

// Robust markers are read ones, with finite corners in both frames and a confidence, and the
// viewer's records are made of them.
void checkOriented(const FrameDetection& result) {
    FUZZ_CHECK(result.oriented.size() == result.markers.size());
    FUZZ_CHECK(result.sourceCorners.size() == result.oriented.size());
    for (size_t i = 0; i < result.oriented.size(); ++i) {
        const OrientedMarker& oriented = result.oriented[i];
        FUZZ_CHECK(oriented.id >= 0 && oriented.id <= kMaxMarkerId);
        FUZZ_CHECK(oriented.rotation >= 0 && oriented.rotation <= 3);
        FUZZ_CHECK(oriented.confidence >= 0.0f && oriented.confidence <= 1.0f);
        for (const cv::Point2f& corner : result.sourceCorners[i]) FUZZ_CHECK(isFinite(corner));
        cv::Point2d sum(0.0, 0.0);
        for (const cv::Point2f& corner : oriented.corners) {
            FUZZ_CHECK(isFinite(corner));
            sum += cv::Point2d(corner);
        }
        const cv::Point2f center = oriented.center();
        FUZZ_CHECK(cv::norm(cv::Point2d(center) - sum / 4.0) <= 1e-3 * (1.0 + cv::norm(sum)));
        const Marker& marker = result.markers[i];
        FUZZ_CHECK(marker.id == oriented.id);
        FUZZ_CHECK(marker.center == cv::Point(cvRound(center.x), cvRound(center.y)));
    }
}

void checkPoses(const FrameDetection& result, bool pose) {
    if (!pose) {
        FUZZ_CHECK(result.poses.empty());
        return;
    }
    FUZZ_CHECK(result.poses.size() == result.oriented.size());
    for (const std::optional<MarkerPose>& found : result.poses) {
        if (!found) continue;
        FUZZ_CHECK(isFinite(found->rvec) && isFinite(found->tvec) && found->tvec[2] > 0.0);
        FUZZ_CHECK(std::isfinite(found->error) && found->error >= 0.0);
    }
}

// A small picture of the frame's kind, blue nowhere 0 so that all of it shows.
void checkOverlay(const FrameDetection& result) {
    cv::Mat picture(5, 7, result.resized.type());
    cv::randu(picture, 1, 256);
    cv::Mat composite;
    pastePictureOverMarkers(result.resized, picture, result.markers, result.canonicalMarkers,
                            composite);
    FUZZ_CHECK(composite.size() == result.resized.size());
    FUZZ_CHECK(composite.type() == result.resized.type());
}

void detectAndCheck(const cv::Mat& frame, const DetectionOptions& options, FrameDetection& result) {
    const bool accepted = findMarkersInFrame(frame, options, result);
    FUZZ_CHECK(accepted == fitsProcessingBounds(frame.size()));
    if (!accepted) {
        FUZZ_CHECK(result.resized.empty() && result.markers.empty() &&
                   result.canonicalMarkers.empty() && result.oriented.empty() &&
                   result.sourceCorners.empty() && result.poses.empty());
        return;
    }
    FUZZ_CHECK(result.resized.size() == cv::Size(kProcessingWidth, scaledHeight(frame.size())));
    FUZZ_CHECK(result.resized.type() == frame.type());
    checkMarkers(result, options.mode == DetectionMode::Robust);
    if (options.mode == DetectionMode::Robust)
        checkOriented(result);
    else
        FUZZ_CHECK(result.oriented.empty());
    checkPoses(result, options.pose);
    checkOverlay(result);
}

}  // namespace

// One core per fuzzing process, as the viewer runs the step on its own thread.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cv::setNumThreads(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const cv::Mat frame = frameFromBytes(data, size);
    DetectionOptions robust(DetectionMode::Robust);
    DetectionOptions guessedPose = robust;
    guessedPose.pose = true;
    DetectionOptions givenPose = guessedPose;
    givenPose.camera = givenCamera();
    givenPose.markerSide = 0.05;
    // One result through every mode in turn, as a program switching modes would use it; the
    // last pose call follows the markers of the one before.
    FrameDetection result = leftOver();
    for (const DetectionOptions& options :
         {DetectionOptions(DetectionMode::Contour), robust, guessedPose, givenPose})
        detectAndCheck(frame, options, result);
    return 0;
}
