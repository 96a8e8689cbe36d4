// The scene generator's true corners against AprilTag 3's, on clean scenes of tilted tags over
// a plain background: they agree to a small fraction of a pixel only if the generator puts the
// prints where its truth says and the harness's half-pixel correction of AprilTag is right.
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "apriltag_peer.h"
#include "marker_scene.h"

namespace {

// A scene's tag36h11 twin in grey: tags 0, 1, 2... on the planned squares, over a plain ground.
cv::Mat tagScene(const SceneRanges& ranges, const ScenePlan& plan) {
    const cv::Mat background(ranges.size, CV_8UC3, cv::Scalar(90, 110, 130));
    std::vector<PrintedSquare> tags;
    for (size_t i = 0; i < plan.markers.size(); ++i)
        tags.push_back(printedTag36h11(static_cast<int>(i)));
    cv::Mat gray;
    cv::cvtColor(renderScene(background, plan, tags), gray, cv::COLOR_BGR2GRAY);
    return gray;
}

}  // namespace

TEST(SceneTruth, AprilTagCornersMeetTheTrueCorners) {
    SceneRanges ranges;
    ranges.side = {60.0, 120.0};
    ranges.noise = {0.0, 0.0};
    const AprilTagDetector detector;
    cv::Point2d offset(0, 0);
    double distance = 0.0;
    int corners = 0, markers = 0, found = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        const ScenePlan plan = planScene(ranges, seed);
        const cv::Mat gray = tagScene(ranges, plan);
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

// AprilTag's own pose estimate, in our marker frame, against the scene generator's true poses:
// they agree only if the generator's poses are those its corners show and the peer's frame
// conversion is right (a wrong axis is off by a quarter or half turn, a wrong tag size by a
// fifth of the distance). Nearly frontal tags leave their tilt loose by a degree or two.
TEST(SceneTruth, AprilTagPosesMeetTheTruePoses) {
    const cv::Matx33d camera(1400, 0, 639.5, 0, 1400, 359.5, 0, 0, 1);
    const AprilTagDetector detector;
    for (const double tilt : {0.0, 50.0}) {
        SCOPED_TRACE(testing::Message() << "tilts up to " << tilt << " degrees");
        SceneRanges ranges;
        ranges.size = {1280, 720};
        ranges.camera = camera;
        ranges.side = {80.0, 240.0};
        ranges.tiltDegrees = {0.0, tilt};
        ranges.noise = {0.0, 0.0};
        size_t markers = 0, found = 0;
        for (uint64_t seed = 1; seed <= 10; ++seed) {
            const ScenePlan plan = planScene(ranges, seed);
            const cv::Mat gray = tagScene(ranges, plan);
            markers += plan.markers.size();
            for (const TagDetection& tag : detector.detect(gray, camera)) {
                ASSERT_GE(tag.id, 0);
                ASSERT_LT(tag.id, static_cast<int>(plan.markers.size()));
                ASSERT_TRUE(tag.pose);
                ++found;
                const SquarePose& truth = plan.markers[tag.id].pose;
                cv::Vec3d between;
                cv::Rodrigues(tag.pose->rotation.t() * truth.rotation, between);
                EXPECT_LT(cv::norm(between) * 180.0 / CV_PI, 5.0) << "tag " << tag.id;
                EXPECT_LT(cv::norm(tag.pose->translation - truth.translation),
                          0.005 * cv::norm(truth.translation))
                    << "tag " << tag.id;
            }
        }
        EXPECT_EQ(found, markers);
    }
}
