// Marker poses read back from corners projected through a known camera, the frame conventions,
// the choice between the two tilts a distant square allows, poses of rendered markers, and the
// refinement and reprojection error against OpenCV's own.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "frame_detection.h"
#include "marker_pose.h"
#include "pose_refinement.h"
#include "support/printed_scenes.h"

using namespace arv;
using namespace arv::detail;

namespace {

const cv::Size kImageSize(1280, 720);

CameraModel camera() { return pinholeCamera(1400, 1400, 641.5, 358.25, kImageSize); }

// A marker facing the camera, upright: its x along the camera's, its y (toward the printed top)
// up the image, against the camera's y, and its face toward the camera.
const cv::Matx33d kFacing(1, 0, 0, 0, -1, 0, 0, 0, -1);

MarkerPose estimate(const Quad& corners, double side, const MarkerPose* previous = nullptr) {
    MarkerPose pose;
    EXPECT_TRUE(estimateMarkerPose(corners, camera(), side, previous, pose));
    return pose;
}

// The test camera without distortion, with a webcam's five coefficients, and with all fourteen
// of OpenCV's model (rational, thin prism, tilted sensor), each strong enough to move the
// corners of a marker near the frame's edge by pixels.
std::vector<CameraModel> lenses() {
    std::vector<CameraModel> all(3, camera());
    all[1].distortion = (cv::Mat_<double>(1, 5) << -0.28, 0.11, 0.0012, -0.0008, -0.02);
    all[2].distortion = (cv::Mat_<double>(1, 14) << -0.25, 0.09, 0.001, -0.0015, -0.01, 0.05, -0.02,
                         0.004, 0.012, -0.008, -0.01, 0.009, 0.01, -0.015);
    return all;
}

const std::vector<cv::Point3d> kUnitSquare = {
    {-0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, -0.5, 0}, {-0.5, -0.5, 0}};

// Poses across the frame: face on (a turn of nearly 180 degrees, where Rodrigues vectors of
// the same rotation are nearly as long as pi on either side), steep, in a corner of the frame,
// far and small, and far, small and barely tilted, where the error is so flat along the tilt
// that OpenCV's twenty steps end degrees short of the fit.
const struct RefinedCase {
    double turn, tilt;  // degrees, as in KnownTurnsAndDistancesReadBack
    cv::Vec3d t;
    bool longWayRound;  // the start's Rodrigues vector longer than pi, the same rotation
    bool stopsShort;
} kRefinedCases[] = {
    {0, 4, {0.2, -0.1, 6}, false, false},   {0, 4, {0.2, -0.1, 6}, true, false},
    {35, 60, {0.5, 0.3, 5}, false, false},  {200, 30, {-3.2, 1.7, 8}, false, false},
    {290, 50, {2.9, -1.6, 7}, true, false}, {120, 15, {0.4, 0.2, 40}, false, false},
    {250, 3, {0.1, 0.1, 50}, false, true},
};

cv::Matx33d caseRotation(const RefinedCase& c) {
    return kFacing * rotation({0, 0, 1}, c.turn) * rotation({1, 0, 0}, c.tilt);
}

cv::Vec3d rodrigues(const cv::Matx33d& R) {
    cv::Vec3d v;
    cv::Rodrigues(R, v);
    return v;
}

double rotationBetweenDegrees(const cv::Vec3d& a, const cv::Vec3d& b) {
    cv::Matx33d Rb;
    cv::Rodrigues(b, Rb);
    return degreesFrom(a, Rb);
}

// The corners of a case, each moved by up to a fifth of a pixel the way a detector errs, so
// that no pose fits them exactly.
std::vector<cv::Point2d> offCorners(const RefinedCase& c, const CameraModel& lens) {
    const cv::Point2d moves[4] = {{0.2, -0.1}, {-0.15, 0.2}, {0.1, 0.15}, {-0.2, -0.1}};
    std::vector<cv::Point2d> image;
    cv::projectPoints(kUnitSquare, rodrigues(caseRotation(c)), c.t, lens.cameraMatrix,
                      lens.distortion, image);
    for (int k = 0; k < 4; ++k) image[k] += moves[k];
    return image;
}

// Refines from rvec, tvec both ways, and expects the same pose: within 0.001 degree (Rodrigues
// vectors that close hold no larger turn between them) and a millionth of the distance.
void expectRefinedAsByOpenCV(const std::vector<cv::Point2d>& image, const CameraModel& lens,
                             cv::Vec3d rvec, cv::Vec3d tvec) {
    cv::Vec3d rvecCv = rvec, tvecCv = tvec;
    cv::solvePnPRefineLM(kUnitSquare, image, lens.cameraMatrix, lens.distortion, rvecCv, tvecCv);
    refinePose(kUnitSquare, image, lens, rvec, tvec);
    EXPECT_LE(cv::norm(rvec - rvecCv), 1.7e-5) << rvec << " against " << rvecCv;
    EXPECT_LE(cv::norm(tvec - tvecCv), 1e-6 * cv::norm(tvecCv)) << tvec << " against " << tvecCv;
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
        EXPECT_LE(degreesFrom(pose.rvec, R), 1e-3);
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
    EXPECT_LE(degreesFrom(estimate(farCorners, 1.0).rvec, tilted), 0.01);
    const MarkerPose followed = estimate(farCorners, 1.0, &mirrorGuess);
    EXPECT_LE(degreesFrom(followed.rvec, mirrored), 3.0);
    EXPECT_LE(followed.error, 0.2);

    const cv::Matx33d steep = kFacing * rotation({1, 1, 0}, 45);
    MarkerPose steepMirror;
    cv::Rodrigues(kFacing * rotation({1, 1, 0}, -45), steepMirror.rvec);
    const Quad nearCorners = projectedMarkerCorners(steep, {0.2, 0.1, 4.0}, 1.0, camera());
    EXPECT_LE(degreesFrom(estimate(nearCorners, 1.0, &steepMirror).rvec, steep), 0.01);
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
        EXPECT_LE(degreesFrom(found.poses[0]->rvec, c.R), 0.3);
        EXPECT_LE(cv::norm(found.poses[0]->tvec - c.t), 0.003 * cv::norm(c.t));
        EXPECT_LE(found.poses[0]->error, 0.1);
    }
}

// From a start two degrees and a twentieth of the distance off, the refinement ends where
// OpenCV's Levenberg-Marquardt does through every lens: at the fit, and degrees short of it
// where OpenCV's steps end there.
TEST(PoseRefinement, EndsWhereOpenCVsRefinementEnds) {
    for (const CameraModel& lens : lenses()) {
        for (const RefinedCase& c : kRefinedCases) {
            SCOPED_TRACE(testing::Message()
                         << lens.distortion.cols << " coefficients, turn " << c.turn << ", tilt "
                         << c.tilt << ", t " << c.t << (c.longWayRound ? ", long way round" : ""));
            const std::vector<cv::Point2d> image = offCorners(c, lens);
            cv::Vec3d rvec = rodrigues(rotation({1, -2, 0.5}, 2) * caseRotation(c));
            if (c.longWayRound) rvec *= 1 - 2 * CV_PI / cv::norm(rvec);
            cv::Vec3d tvec = c.t * 1.05;
            if (c.stopsShort) {
                cv::Vec3d rvecCv = rvec, tvecCv = tvec, rvecFit = rvec, tvecFit = tvec;
                cv::solvePnPRefineLM(kUnitSquare, image, lens.cameraMatrix, lens.distortion, rvecCv,
                                     tvecCv);
                cv::solvePnPRefineLM(kUnitSquare, image, lens.cameraMatrix, lens.distortion,
                                     rvecFit, tvecFit, {cv::TermCriteria::COUNT, 500, 0});
                ASSERT_GE(rotationBetweenDegrees(rvecFit, rvecCv), 1.0) << "the fixture";
            }
            expectRefinedAsByOpenCV(image, lens, rvec, tvec);
        }
    }
}

// The same on poses drawn across the frame (tilts up to 70 degrees, 4 to 50 sides away),
// corners a quarter of a pixel off (RMS), starts up to 3 degrees and a tenth of the distance
// off: every turn of OpenCV's damping comes up.
TEST(PoseRefinement, EndsWhereOpenCVsRefinementEndsOnDrawnPoses) {
    constexpr int kDrawnPoses = 150;
    cv::RNG rng(11);
    for (const CameraModel& lens : lenses()) {
        for (int i = 0; i < kDrawnPoses; ++i) {
            const double z = rng.uniform(4.0, 50.0), across = rng.uniform(0.0, 2 * CV_PI);
            const cv::Vec3d t(rng.uniform(-0.35, 0.35) * z, rng.uniform(-0.2, 0.2) * z, z);
            const cv::Matx33d R =
                kFacing * rotation({0, 0, 1}, rng.uniform(0.0, 360.0)) *
                rotation({std::cos(across), std::sin(across), 0}, rng.uniform(0.0, 70.0));
            std::vector<cv::Point2d> image;
            cv::projectPoints(kUnitSquare, rodrigues(R), t, lens.cameraMatrix, lens.distortion,
                              image);
            for (cv::Point2d& p : image) p += cv::Point2d(rng.gaussian(0.25), rng.gaussian(0.25));
            const cv::Vec3d off(rng.gaussian(1.0), rng.gaussian(1.0), rng.gaussian(1.0));
            SCOPED_TRACE(testing::Message() << lens.distortion.cols << " coefficients, pose " << i);
            expectRefinedAsByOpenCV(image, lens,
                                    rodrigues(rotation(off, rng.uniform(0.0, 3.0)) * R),
                                    t * rng.uniform(0.9, 1.1));
        }
    }
}

// Off the fit, where the corners lie pixels from the projection, the error is the RMS of
// cv::projectPoints' distances through every lens.
TEST(PoseRefinement, ReprojectionErrorIsThatOfOpenCVsProjection) {
    for (const CameraModel& lens : lenses()) {
        for (const RefinedCase& c : kRefinedCases) {
            SCOPED_TRACE(testing::Message() << lens.distortion.cols << " coefficients, turn "
                                            << c.turn << ", t " << c.t);
            const std::vector<cv::Point2d> image = offCorners(c, lens);
            const cv::Vec3d rvec(2.9, 0.3, -0.4), tvec = c.t * 1.1;
            std::vector<cv::Point2d> projected;
            cv::projectPoints(kUnitSquare, rvec, tvec, lens.cameraMatrix, lens.distortion,
                              projected);
            double sum = 0.0;
            for (size_t k = 0; k < image.size(); ++k)
                sum += std::pow(cv::norm(projected[k] - image[k]), 2);
            EXPECT_NEAR(reprojectionError(kUnitSquare, image, lens, rvec, tvec),
                        std::sqrt(sum / image.size()), 1e-9);
        }
    }
}
