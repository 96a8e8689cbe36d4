// The scene generator's true corners against AprilTag 3's, on clean scenes of tilted tags over
// a plain background: they agree to a small fraction of a pixel only if the generator puts the
// prints where its truth says and the harness's half-pixel correction of AprilTag is right.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "apriltag_peer.h"
#include "marker_scene.h"

TEST(SceneTruth, AprilTagCornersMeetTheTrueCorners) {
    SceneRanges ranges;
    ranges.side = {60.0, 120.0};
    ranges.noise = {0.0, 0.0};
    const cv::Mat background(ranges.size, CV_8UC3, cv::Scalar(90, 110, 130));
    const AprilTagDetector detector;
    cv::Point2d offset(0, 0);
    double distance = 0.0;
    int corners = 0, markers = 0, found = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        const ScenePlan plan = planScene(ranges, seed);
        std::vector<PrintedSquare> tags;
        for (size_t i = 0; i < plan.markers.size(); ++i)
            tags.push_back(printedTag36h11(static_cast<int>(i)));
        cv::Mat gray;
        cv::cvtColor(renderScene(background, plan, tags), gray, cv::COLOR_BGR2GRAY);
        const std::vector<TrueMarker> truth = sceneTruth(plan);
        markers += static_cast<int>(truth.size());
        for (const TagDetection& tag : detector.detect(gray)) {
            ASSERT_GE(tag.id, 0);
            ASSERT_LT(tag.id, static_cast<int>(truth.size()));
            ++found;
            for (int k = 0; k < 4; ++k) {
                const cv::Point2f error = tag.corners[k] - truth[tag.id].corners[k];
                offset += cv::Point2d(error);
                distance += cv::norm(error);
                ++corners;
            }
        }
    }
    EXPECT_EQ(found, markers);
    ASSERT_GT(corners, 0);
    EXPECT_LT(std::abs(offset.x / corners), 0.05);
    EXPECT_LT(std::abs(offset.y / corners), 0.05);
    EXPECT_LT(distance / corners, 0.15);
}
