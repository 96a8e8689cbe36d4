// The video pose harness's verdicts on known poses: a flip is the mirror tilt and nothing
// else, jitter is the spread about the mean rotation, and a wrong pose is held only from a
// right one.
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include "bench_scenes.h"
#include "pose_scoring.h"

namespace {

// Only the sign of tilt differs between seen(10) and seen(-10): centre, side, turn and tilt axis
// stay put, so the two poses lean opposite ways about the same line of sight.
SquarePose seen(double tiltDegrees, double turnDegrees = 30.0) {
    SquareView view;
    view.centre = {900.0, 200.0};  // off the axis, so that the line of sight is oblique
    view.side = 48.0;
    view.turn = turnDegrees * CV_PI / 180.0;
    view.tilt = tiltDegrees * CV_PI / 180.0;
    view.tiltAxis = 0.7;
    return viewSquare(poseCamera().cameraMatrix, view).pose;
}

cv::Matx33d turnedAboutX(const cv::Matx33d& rotation, double degrees) {
    cv::Matx33d turn;
    cv::Rodrigues(cv::Vec3d(degrees * CV_PI / 180.0, 0.0, 0.0), turn);
    // Multiplying on the right turns about the square's own x axis, before rotation carries it
    // into the camera's frame.
    return rotation * turn;
}

TEST(PoseScoring, FlipIsTheMirrorTiltOnly) {
    struct Case {
        const char* what;
        double trueTilt, foundTilt, foundTurn;
        bool flipped;
    };
    // Truth is built with the default 30 degree turn, so the fourth row is 4 degrees off in the
    // plane yet no flip. In the fifth, 0.4 and -0.4 lie only 0.8 degrees apart.
    const Case cases[] = {
        {"the true pose", 10.0, 10.0, 30.0, false},
        {"the mirror tilt", 10.0, -10.0, 30.0, true},
        {"a steeper tilt the same way", 10.0, 14.0, 30.0, false},
        {"turned in the image plane", 10.0, 10.0, 34.0, false},
        {"the mirror of a slight tilt, within a degree", 0.4, -0.4, 30.0, false},
        {"a tilt seen facing the camera", 0.0, 3.0, 30.0, false},
    };
    for (const Case& c : cases) {
        const SquarePose truth = seen(c.trueTilt);
        EXPECT_EQ(isFlipped(seen(c.foundTilt, c.foundTurn).rotation, truth), c.flipped) << c.what;
    }
}

TEST(PoseScoring, JitterIsTheRmsAngleAboutTheMean) {
    const cv::Matx33d middle = seen(10.0).rotation;
    const std::vector<cv::Matx33d> rotations = {turnedAboutX(middle, 2.0),
                                                turnedAboutX(middle, -2.0), middle, middle};
    // The mean is middle, with angles 2, 2, 0 and 0 about it: sqrt((4 + 4) / 4) = sqrt(2).
    EXPECT_NEAR(rotationJitterDegrees(rotations), std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(rotationJitterDegrees({middle, middle}), 0.0, 1e-6);
}

TEST(PoseScoring, FramesHeldCountFromARightPose) {
    using V = FrameVerdict;
    struct Case {
        std::vector<V> verdicts;
        int contrary;
        std::optional<long> held;
    };
    // Counting verdicts from 0, the first row has flips at 2 and 3 after contrary frame 1, hence
    // 2; the flip at 5 follows a right pose and is left out. Zero means the right pose was kept,
    // while nullopt means the frame before the contrary one was not posed right.
    const Case cases[] = {
        {{V::Posed, V::Flipped, V::Flipped, V::Flipped, V::Posed, V::Flipped}, 1, 2},
        {{V::Posed, V::Posed, V::Posed}, 1, 0},
        {{V::Flipped, V::Flipped, V::Flipped}, 0, 2},
        {{V::Flipped, V::Flipped, V::Flipped}, 1, std::nullopt},
        {{V::NoPose, V::Posed, V::Flipped}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        ClipTally tally;
        tally.verdicts = c.verdicts;
        EXPECT_EQ(framesFlippedAfter(tally, c.contrary), c.held) << "contrary " << c.contrary;
    }
}

}  // namespace
