/*
 * Proposes board poses for a later fit to choose from. Each view's four corners are solved alone
 * and the result is carried to the board's origin; with several views, one planar solve over all
 * corners adds its solutions after these.
 */
#include "board_starts.h"

#include <cmath>
#include <opencv2/calib3d.hpp>

#include "marker_pose.h"
#include "pose_refinement.h"
#include "rotations.h"

namespace arv::detail {

namespace {

// The board's pose from one marker's: the marker's frame is the board's moved to its centre.
MarkerPose movedToBoardOrigin(const MarkerPose& marker, const cv::Point2d& center) {
    cv::Matx33d R;
    cv::Rodrigues(marker.rvec, R);
    // A board point X is X - center in the marker's frame, so R(X - c) + t = RX + (t - Rc): the
    // rotation stays and only the translation moves. Unrotated, a centre of (10, 0) and tvec (0,
    // 0, 50) give (-10, 0, 50).
    return {marker.rvec, marker.tvec - R * cv::Vec3d(center.x, center.y, 0.0), marker.error};
}

std::optional<MarkerPose> markerStart(const BoardView& view, const CameraModel& camera) {
    const PoseChoice nearestTilt = [&view](const std::vector<MarkerPose>& candidates) {
        size_t best = 0;
        // Without a tilt the loop does not run and the first candidate is taken; on equal angles
        // the earlier one stays.
        for (size_t i = 1; view.tilt && i < candidates.size(); ++i)
            if (rotationAngle(candidates[i].rvec, *view.tilt) <
                rotationAngle(candidates[best].rvec, *view.tilt))
                best = i;
        return best;
    };
    Quad corners;
    for (int k = 0; k < 4; ++k) corners[k] = cv::Point2f(view.image[k]);
    MarkerPose pose;
    if (!estimateMarkerPose(corners, camera, view.side, nearestTilt, pose)) return std::nullopt;
    return movedToBoardOrigin(pose, view.center);
}

// Both planar solutions of every corner at once, in front of the camera.
std::vector<MarkerPose> planarStarts(const std::vector<BoardView>& views,
                                     const CameraModel& camera) {
    std::vector<cv::Point3d> object;
    std::vector<cv::Point2d> image;
    for (const BoardView& view : views) {
        object.insert(object.end(), view.object.begin(), view.object.end());
        image.insert(image.end(), view.image.begin(), view.image.end());
    }
    std::vector<cv::Mat> rvecs, tvecs;
    try {
        cv::solvePnPGeneric(object, image, camera.cameraMatrix, camera.distortion, rvecs, tvecs,
                            false, cv::SOLVEPNP_IPPE);
    } catch (const cv::Exception&) {
        return {};  // corners all on one line, say: the markers' own starts remain
    }
    std::vector<MarkerPose> starts;
    for (size_t i = 0; i < rvecs.size(); ++i) {
        MarkerPose start{cv::Vec3d(rvecs[i]), cv::Vec3d(tvecs[i]), 0.0};
        start.error = reprojectionError(object, image, camera, start.rvec, start.tvec);
        // A solution behind the camera can still project onto the corners, so a small error alone
        // does not admit it.
        if (std::isfinite(start.error) && start.tvec[2] > 0) starts.push_back(start);
    }
    return starts;
}

}  // namespace

std::vector<MarkerPose> boardStarts(const std::vector<BoardView>& views,
                                    const CameraModel& camera) {
    std::vector<MarkerPose> starts;
    for (const BoardView& view : views)
        if (const std::optional<MarkerPose> start = markerStart(view, camera))
            starts.push_back(*start);
    // With one view the joint solve would only repeat its corners. When no marker gave a start,
    // the list stays empty, even if the corners together might admit a pose.
    if (views.size() > 1 && !starts.empty()) {
        const std::vector<MarkerPose> planar = planarStarts(views, camera);
        starts.insert(starts.end(), planar.begin(), planar.end());
    }
    return starts;
}

}  // namespace arv::detail
