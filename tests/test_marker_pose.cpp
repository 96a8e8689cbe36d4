// Marker poses read back from corners projected through a known camera, the frame conventions,
// the choice between the two tilts a distant square allows, and poses of rendered markers.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "frame_detection.h"
#include "marker_pose.h"
#include "support/printed_scenes.h"

namespace {

const cv::Size kImageSize(1280, 720);

CameraModel camera() {
    CameraModel c;
    c.cameraMatrix = {1400, 0, 641.5, 0, 1400, 358.25, 0, 0, 1};
    c.imageSize = kImageSize;
    return c;
}

// A marker facing the camera, upright: its x along the camera's, its y (toward the printed top)
// up the image, against the camera's y, and its face toward the camera.
const cv::Matx33d kFacing(1, 0, 0, 0, -1, 0, 0, 0, -1);

cv::Matx33d rotation(const cv::Vec3d& axis, double degrees) {
    cv::Matx33d R;
    cv::Rodrigues(cv::normalize(axis) * (degrees * CV_PI / 180.0), R);
    return R;
}

double rotationErrorDegrees(const cv::Vec3d& rvec, const cv::Matx33d& truth) {
    cv::Matx33d R;
    cv::Rodrigues(rvec, R);
    cv::Vec3d between;
    cv::Rodrigues(R.t() * truth, between);
    return cv::norm(between) * 180.0 / CV_PI;
}

MarkerPose estimate(const Quad& corners, double side, const MarkerPose* previous = nullptr) {
    MarkerPose pose;
    EXPECT_TRUE(estimateMarkerPose(corners, camera(), side, previous, pose));
    return pose;
}

}  // namespace

TEST(MarkerPose, AMarkerFacingTheCameraUprightHasTheTurnedOverFrame) {
    const cv::Vec3d t(0.3, -0.2, 10.0);
    const MarkerPose pose = estimate(projectedMarkerCorners(kFacing, t, 1.0, camera()), 1.0);
    cv::Matx33d R;
    cv::Rodrigues(pose.rvec, R);
    EXPECT_LE(cv::norm(R - kFacing, cv::NORM_INF), 1e-6) << R;
    EXPECT_LE(cv::norm(pose.tvec - t), 1e-6) << pose.tvec;
    EXPECT_LE(pose.error, 1e-3);
}

// Turns in the printed plane, tilts away from the camera, distances and marker sides.
TEST(MarkerPose, KnownTurnsAndDistancesReadBack) {
    const struct {
        double turn, tilt;  // degrees: about the marker's z, then about its x
        cv::Vec3d t;
        double side;
    } cases[] = {
        {90, 0, {0, 0, 8}, 1},         {-90, 0, {1, 1, 8}, 1},   {180, 30, {-1, 0.5, 6}, 1},
        {25, 60, {0.5, -0.5, 5}, 1},   {200, 45, {2, 1, 12}, 2}, {0, 70, {0, 0, 4}, 1},
        {310, 15, {-30, 20, 400}, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "turn " << c.turn << ", tilt " << c.tilt << ", t " << c.t);
        const cv::Matx33d R = kFacing * rotation({0, 0, 1}, c.turn) * rotation({1, 0, 0}, c.tilt);
        const MarkerPose pose = estimate(projectedMarkerCorners(R, c.t, c.side, camera()), c.side);
        EXPECT_LE(rotationErrorDegrees(pose.rvec, R), 1e-3);
        EXPECT_LE(cv::norm(pose.tvec - c.t), 1e-5 * cv::norm(c.t));
    }
}

// A small far marker fits its own tilt and the mirror-image tilt almost equally well: the pose
// of the frame before decides. A near, steep one fits only its own, whatever came before.
TEST(MarkerPose, TheFrameBeforeDecidesOnlyBetweenNearlyEqualFits) {
    const cv::Matx33d tilted = kFacing * rotation({1, 1, 0}, 12);
    const cv::Matx33d mirrored = kFacing * rotation({1, 1, 0}, -12);
    const cv::Vec3d far(0.2, 0.1, 60.0);
    const Quad farCorners = projectedMarkerCorners(tilted, far, 1.0, camera());
    MarkerPose mirrorGuess;
    cv::Rodrigues(mirrored, mirrorGuess.rvec);
    EXPECT_LE(rotationErrorDegrees(estimate(farCorners, 1.0).rvec, tilted), 0.01);
    const MarkerPose followed = estimate(farCorners, 1.0, &mirrorGuess);
    EXPECT_LE(rotationErrorDegrees(followed.rvec, mirrored), 3.0);
    EXPECT_LE(followed.error, 0.2);

    const cv::Matx33d steep = kFacing * rotation({1, 1, 0}, 45);
    MarkerPose steepMirror;
    cv::Rodrigues(kFacing * rotation({1, 1, 0}, -45), steepMirror.rvec);
    const Quad nearCorners = projectedMarkerCorners(steep, {0.2, 0.1, 4.0}, 1.0, camera());
    EXPECT_LE(rotationErrorDegrees(estimate(nearCorners, 1.0, &steepMirror).rvec, steep), 0.01);
}

TEST(MarkerPose, CornersThatAdmitNoPoseAreRefused) {
    const float nan = std::nanf("");
    const Quad cases[] = {
        {{{100, 100}, {100, 100}, {100, 100}, {100, 100}}},
        {{{nan, 100}, {200, 100}, {200, 200}, {100, 200}}},
    };
    for (const Quad& corners : cases) {
        MarkerPose pose;
        EXPECT_FALSE(estimateMarkerPose(corners, camera(), 1.0, nullptr, pose));
    }
}

// Poses switched on between two frames: the first frame's result has markers but no poses for
// the second's to follow.
TEST(MarkerPose, ResultMadeWithoutPosesGetsThemOnTheNextFrame) {
    const cv::Matx33d R = kFacing * rotation({0, 0, 1}, 30) * rotation({1, 0, 0}, 40);
    cv::Mat grey = texturedBackground(11, 128.0, kImageSize);
    pasteOnBorder(grey, printedMarker(433),
                  projectedMarkerCorners(R, {-0.8, 0.4, 9}, 1.0, camera()));
    cv::Mat frame;
    cv::cvtColor(photograph(grey), frame, cv::COLOR_GRAY2BGR);
    FrameDetection found;
    ASSERT_TRUE(findMarkersInFrame(frame, {DetectionMode::Robust}, found));
    ASSERT_EQ(found.oriented.size(), 1u);
    ASSERT_TRUE(found.poses.empty());
    DetectionOptions options(DetectionMode::Robust);
    options.pose = true;
    options.camera = camera();
    ASSERT_TRUE(findMarkersInFrame(frame, options, found));
    ASSERT_EQ(found.poses.size(), 1u);
    EXPECT_TRUE(found.poses[0]);
}

// Through the whole per-frame step: a marker rendered through the camera at a known pose, its
// pose measured in the 640-wide frame with the camera scaled to it.
TEST(MarkerPose, RenderedMarkersPosesAreMeasuredThroughTheScaledCamera) {
    const struct {
        cv::Matx33d R;
        cv::Vec3d t;
    } cases[] = {
        {kFacing * rotation({0, 0, 1}, 30) * rotation({1, 0, 0}, 40), {-0.8, 0.4, 9}},
        {kFacing * rotation({0, 0, 1}, 200) * rotation({1, 0.3, 0}, 55), {1.5, -0.6, 12}},
    };
    for (const auto& c : cases) {
        cv::Mat grey = texturedBackground(11, 128.0, kImageSize);
        pasteOnBorder(grey, printedMarker(433), projectedMarkerCorners(c.R, c.t, 1.0, camera()));
        cv::Mat frame;
        cv::cvtColor(photograph(grey), frame, cv::COLOR_GRAY2BGR);
        DetectionOptions options(DetectionMode::Robust);
        options.pose = true;
        options.camera = camera();
        FrameDetection found;
        findMarkersInFrame(frame, options, found);
        ASSERT_EQ(found.poses.size(), 1u);
        ASSERT_TRUE(found.poses[0]);
        EXPECT_LE(rotationErrorDegrees(found.poses[0]->rvec, c.R), 0.3);
        EXPECT_LE(cv::norm(found.poses[0]->tvec - c.t), 0.003 * cv::norm(c.t));
        EXPECT_LE(found.poses[0]->error, 0.1);
    }
}
