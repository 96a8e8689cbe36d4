/*
 * Turns the four image corners of a square marker into its pose relative to the camera. Candidate
 * poses come from OpenCV's planar-square solver, backed by a general one, and are kept sorted by
 * reprojection error; a chooser then picks one, and only that one is refined and scored again. The
 * corners alone can leave two tilts nearly equal, so the overload taking a previous pose supplies
 * a chooser that settles such ties by rotation.
 */
#include "marker_pose.h"

#include <algorithm>
#include <cmath>
#include <opencv2/calib3d.hpp>
#include <vector>

#include "pose_refinement.h"
#include "rotations.h"

namespace arv::detail {

namespace {

// Two solutions whose errors are within this ratio are too close to tell apart by the
// corners alone.
constexpr double kAmbiguousErrorRatio = 2.0;
// Below this (pixels) the better solution's error says nothing either way: it is noise.
constexpr double kErrorFloor = 0.1;
// A best fit worse than this (pixels) means the planar-square solution failed.
constexpr double kFallbackError = 1.0;

// Corners lie in the plane z = 0 with y up, in the order top left, top right, bottom right, bottom
// left. SOLVEPNP_IPPE_SQUARE requires exactly this order, and the image corners are paired with it
// by index.
std::vector<cv::Point3d> markerCorners(double side) {
    const double h = side / 2.0;
    return {{-h, h, 0.0}, {h, h, 0.0}, {h, -h, 0.0}, {-h, -h, 0.0}};
}

}  // namespace

double cornerError(const Quad& corners, const CameraModel& camera, double markerSide,
                   const MarkerPose& pose) {
    return CornerFit(corners, camera, markerSide).error(pose);
}

// Prepares the points and the lens projection once, so that error() can score many poses against
// the same corners without repeating that work.
CornerFit::CornerFit(const Quad& corners, const CameraModel& camera, double markerSide)
    : object_(markerCorners(markerSide)),
      image_(corners.begin(), corners.end()),
      lens_(lensProjection(camera)) {}

double CornerFit::error(const MarkerPose& pose) const {
    return reprojectionError(object_, image_, lens_, pose.rvec, pose.tvec);
}

// The floor keeps tiny errors from deciding: with a better error of 0.02 the limit is 2 × 0.1 =
// 0.2 pixels, while with 0.4 it is 0.8.
bool nearlyAsGood(const MarkerPose& candidate, const MarkerPose& better) {
    return candidate.error <= kAmbiguousErrorRatio * std::max(better.error, kErrorFloor);
}

bool estimateMarkerPose(const Quad& corners, const CameraModel& camera, double markerSide,
                        const MarkerPose* previous, MarkerPose& pose) {
    // Relies on the candidates being sorted, best first. Without a previous pose, or on equal
    // angles, the first wins.
    const PoseChoice nearestToPrevious = [previous](const std::vector<MarkerPose>& candidates) {
        const bool second = previous && candidates.size() > 1 &&
                            nearlyAsGood(candidates[1], candidates[0]) &&
                            rotationAngle(candidates[1].rvec, previous->rvec) <
                                rotationAngle(candidates[0].rvec, previous->rvec);
        return second ? size_t{1} : size_t{0};
    };
    return estimateMarkerPose(corners, camera, markerSide, nearestToPrevious, pose);
}

std::vector<MarkerPose> poseCandidates(const Quad& corners, const CameraModel& camera,
                                       double markerSide) {
    const std::vector<cv::Point3d> object = markerCorners(markerSide);
    const std::vector<cv::Point2d> image(corners.begin(), corners.end());
    std::vector<MarkerPose> solutions;
    // Adds to the solutions already found and sorts them all again, so a fallback result competes
    // with the earlier ones.
    const auto solve = [&](cv::SolvePnPMethod method) {
        std::vector<cv::Mat> rvecs, tvecs;
        cv::solvePnPGeneric(object, image, camera.cameraMatrix, camera.distortion, rvecs, tvecs,
                            false, method);
        for (size_t i = 0; i < rvecs.size(); ++i) {
            MarkerPose solution{cv::Vec3d(rvecs[i]), cv::Vec3d(tvecs[i]), 0.0};
            solution.error = reprojectionError(object, image, camera, solution.rvec, solution.tvec);
            // A NaN error would break the ordering that std::sort needs, and a pose with z at or
            // below 0 puts the marker's centre behind the camera or level with it.
            if (std::isfinite(solution.error) && solution.tvec[2] > 0)
                solutions.push_back(solution);
        }
        std::sort(solutions.begin(), solutions.end(),
                  [](const MarkerPose& a, const MarkerPose& b) { return a.error < b.error; });
    };
    try {
        solve(cv::SOLVEPNP_IPPE_SQUARE);
        // The planar-square solution breaks down for a square seen exactly face on, where its
        // two tilts merge; the general solver takes over there.
        if (solutions.empty() || solutions[0].error > kFallbackError) solve(cv::SOLVEPNP_SQPNP);
    } catch (const cv::Exception&) {
        return {};  // corners the solvers cannot take, such as coincident or infinite ones
    }
    return solutions;
}

// Refines the pose in place, so it may have changed even when this returns false.
bool refineCandidate(const Quad& corners, const CameraModel& camera, double markerSide,
                     MarkerPose& pose) {
    const std::vector<cv::Point3d> object = markerCorners(markerSide);
    const std::vector<cv::Point2d> image(corners.begin(), corners.end());
    try {
        refinePose(object, image, camera, pose.rvec, pose.tvec);
    } catch (const cv::Exception&) {
        return false;
    }
    pose.error = reprojectionError(object, image, camera, pose.rvec, pose.tvec);
    return std::isfinite(pose.error) && pose.tvec[2] > 0;
}

// Leaves the pose untouched when there are no candidates; the chooser is never given an empty
// list.
bool estimateMarkerPose(const Quad& corners, const CameraModel& camera, double markerSide,
                        const PoseChoice& choose, MarkerPose& pose) {
    const std::vector<MarkerPose> solutions = poseCandidates(corners, camera, markerSide);
    if (solutions.empty()) return false;
    // An index past the end falls back to the last candidate: 5 out of two becomes 1.
    pose = solutions[std::min(choose(solutions), solutions.size() - 1)];
    return refineCandidate(corners, camera, markerSide, pose);
}

}  // namespace arv::detail
