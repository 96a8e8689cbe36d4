/*
 * Wraps each way of getting poses in a function of one shape: a frame and its truth go in, and
 * marker poses come out with corners in the frame scaled to 640 wide. poseDetectors lists the ones
 * for unrelated frames, while ourVideoPoses keeps its tracks from call to call and so depends on
 * the order of frames. timedPoses picks the frame and truth that suit the detector and times the
 * call. State kept between calls sits behind shared pointers, so copies of a PoseDetector share
 * it.
 */
#include "pose_detectors.h"

#include <chrono>
#include <limits>
#include <memory>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "detection_scoring.h"
#include "frame_detection.h"
#include "frame_scaling.h"
#ifdef AR_HAVE_APRILTAG
#include "apriltag_peer.h"

using namespace arv;
using namespace arv::detail;
#endif

namespace {

using PoseFinder =
    std::function<std::vector<FoundPose>(const cv::Mat&, const std::vector<TrueMarker>&)>;

SquarePose fromRodrigues(const cv::Vec3d& rvec, const cv::Vec3d& tvec) {
    SquarePose pose;
    cv::Rodrigues(rvec, pose.rotation);
    pose.translation = tvec;
    return pose;
}

// stills: the frames are unrelated, so no marker has a pose from a frame before.
PoseFinder ours(const DetectionOptions& options, bool stills) {
    // The lambda is const and std::function copies it, so the detection it updates is held by
    // pointer; feeding two clips to copies of one detector would mix their tracks.
    auto result = std::make_shared<FrameDetection>();
    return [options, result, stills](const cv::Mat& frame, const std::vector<TrueMarker>&) {
        if (stills) forgetTracks(*result);
        findMarkersInFrame(frame, options, *result);
        std::vector<FoundPose> found;
        for (size_t i = 0; i < result->oriented.size(); ++i) {
            // poses is indexed alongside oriented. A marker without a pose is left out, which the
            // scoring then counts as NoPose unless another detection matches.
            if (!result->poses[i]) continue;
            const OrientedMarker& m = result->oriented[i];
            found.push_back(
                {{m.id, m.corners}, fromRodrigues(result->poses[i]->rvec, result->poses[i]->tvec)});
        }
        return found;
    };
}

// The cyclic shift of clockwise corners that brings them nearest to the true ones, in the true
// ones' printed order.
MarkerQuad inPrintedOrder(const MarkerQuad& corners, const TrueMarker& truth) {
    MarkerQuad best = corners;
    double bestSum = std::numeric_limits<double>::infinity();
    for (int shift = 0; shift < 4; ++shift) {
        MarkerQuad shifted;
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) {
            // Shift 1 gives corners 1, 2, 3, 0. Reflected orders are not tried, so the corners
            // must already wind the same way as the true ones.
            shifted[k] = corners[(shift + k) % 4];
            sum += cv::norm(shifted[k] - truth.corners[k]);
        }
        if (sum < bestSum) bestSum = sum, best = shifted;
    }
    return best;
}

// Solves poses in the coordinates the default mode's corners are in, hence the scaled camera. Each
// detection is matched to the truth first, since the truth supplies the printed order; one that
// matches no true marker gets no pose.
PoseFinder defaultWithSolver(const CameraModel& camera) {
    BenchDetector detector = benchDetectors().front();
    // The detector is taken by position, so the check stops the run if the list is ever reordered.
    CV_Assert(detector.key == "default");
    const cv::Size processing(kProcessingWidth, scaledHeight(camera.imageSize));
    const CameraModel scaled = scaledCamera(camera, processing);
    // IPPE_SQUARE expects these four corners in exactly this order, centred on the origin. A side
    // of 1 makes the translation come out in sides of the square.
    const std::vector<cv::Point3d> object = {
        {-0.5, 0.5, 0.0}, {0.5, 0.5, 0.0}, {0.5, -0.5, 0.0}, {-0.5, -0.5, 0.0}};
    return [detector, scaled, object](const cv::Mat& frame, const std::vector<TrueMarker>& truth) {
        std::vector<FoundPose> found;
        for (const Found& marker : detector.find(frame)) {
            for (const TrueMarker& t : truth) {
                if (!detects(marker, t)) continue;
                const MarkerQuad corners = inPrintedOrder(marker.corners, t);
                const std::vector<cv::Point2d> image(corners.begin(), corners.end());
                cv::Vec3d rvec, tvec;
                if (cv::solvePnP(object, image, scaled.cameraMatrix, scaled.distortion, rvec, tvec,
                                 false, cv::SOLVEPNP_IPPE_SQUARE))
                    found.push_back({{marker.id, corners}, fromRodrigues(rvec, tvec)});
                // A detection is tied to the first true marker it matches, so it gives at most one
                // pose, and none if the solver fails.
                break;
            }
        }
        return found;
    };
}

#ifdef AR_HAVE_APRILTAG
// Runs on the full-resolution frame with the unscaled camera matrix; the grey image is kept
// between calls so that its buffer can be reused.
PoseFinder aprilTag(const CameraModel& camera) {
    auto detector = std::make_shared<AprilTagDetector>();
    auto gray = std::make_shared<cv::Mat>();
    const cv::Matx33d matrix = camera.cameraMatrix;
    return [detector, gray, matrix](const cv::Mat& frame, const std::vector<TrueMarker>&) {
        cv::cvtColor(frame, *gray, cv::COLOR_BGR2GRAY);
        std::vector<FoundPose> found;
        for (const TagDetection& tag : detector->detect(*gray, matrix)) {
            FoundPose f{{tag.id, {}}, *tag.pose};
            // Corners are brought to the 640 wide frame for matching against the truth. The pose
            // stays as it is, since it does not depend on the pixel scale once estimated with the
            // matching matrix.
            for (int k = 0; k < 4; ++k)
                f.marker.corners[k] = toProcessingFrame(tag.corners[k], frame.size());
            found.push_back(f);
        }
        return found;
    };
}
#endif

}  // namespace

std::vector<PoseDetector> poseDetectors(const CameraModel& camera) {
    DetectionOptions options(DetectionMode::Robust);
    options.pose = true;
    options.camera = camera;
    std::vector<PoseDetector> detectors = {
        {"ours", "robust mode with poses, the true camera", false, ours(options, true)},
        {"default + solvePnP",
         "integer corners, best cyclic order; IPPE_SQUARE, camera at 640 wide", false,
         defaultWithSolver(camera)},
    };
    // Empty when built without AprilTag, which leaves two detectors in the list.
    if (std::optional<PoseDetector> tags = aprilTagPoses(camera)) detectors.push_back(*tags);
    return detectors;
}

PoseDetector ourVideoPoses(std::string name, std::string setup, const DetectionOptions& options) {
    return {std::move(name), std::move(setup), false, ours(options, false)};
}

std::optional<PoseDetector> aprilTagPoses([[maybe_unused]] const CameraModel& camera) {
#ifdef AR_HAVE_APRILTAG
    return PoseDetector{"AprilTag 3", "tag36h11 twins, full resolution; estimate_tag_pose", true,
                        aprilTag(camera)};
#else
    return std::nullopt;
#endif
}

// The reference points into scene, so it is valid no longer than the scene is.
const std::vector<TrueMarker>& truthFor(const PoseDetector& detector, const BenchScene& scene) {
    return detector.readsTags ? scene.tagTruth : scene.truth;
}

// Adds to seconds rather than setting it, so a caller can sum over a clip from zero. The time
// covers all of find, including the grey conversion or the corner ordering and solving around a
// detector.
std::vector<FoundPose> timedPoses(const PoseDetector& detector, const BenchScene& scene,
                                  double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<FoundPose> found =
        detector.find(detector.readsTags ? scene.tagFrame : scene.frame, truthFor(detector, scene));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return found;
}
