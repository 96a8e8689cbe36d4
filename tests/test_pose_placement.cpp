// The viewer's 3D placement: the camera projection lands camera points on the window pixels
// where the frame shows them, and a model stands on its marker as the conventions say.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <opencv2/calib3d.hpp>

#include "pose_placement.h"
#include "support/printed_scenes.h"

using namespace arv;
using namespace arv::detail;

namespace {

CameraModel camera() { return pinholeCamera(700, 690, 322.5, 176.25, {640, 360}); }

// Position of an eye-space point in the viewport, in frame pixels from its bottom-left corner.
cv::Point2d viewportPoint(const glm::mat4& projection, const glm::vec4& eye, cv::Size frame) {
    const glm::vec4 clip = projection * eye;
    return {(clip.x / clip.w + 1.0) / 2.0 * frame.width,
            (clip.y / clip.w + 1.0) / 2.0 * frame.height};
}

}  // namespace

// The viewport is the frame as drawn, whatever its place and scale in the window.
TEST(PosePlacement, CameraPointsLandWhereTheFrameShowsThem) {
    const cv::Size frame(640, 360);
    const glm::mat4 P = cameraProjection(camera(), frame, 1.0);
    for (const cv::Point3d& X : {cv::Point3d(0, 0, 5), {0.7, -0.4, 3}, {-1.5, 0.9, 12}}) {
        SCOPED_TRACE(testing::Message() << "point " << X);
        // The frame pixel (u, v), pixel centres at whole numbers, with y down...
        const cv::Matx33d& K = camera().cameraMatrix;
        const double u = K(0, 0) * X.x / X.z + K(0, 2), v = K(1, 1) * X.y / X.z + K(1, 2);
        // ...covers the square whose centre is here, y up from the bottom.
        const cv::Point2d expected(u + 0.5, frame.height - v - 0.5);
        const glm::vec4 eye(static_cast<float>(X.x), static_cast<float>(-X.y),
                            static_cast<float>(-X.z), 1.0f);
        EXPECT_LE(cv::norm(viewportPoint(P, eye, frame) - expected), 1e-3);
    }
    // The depth range, in marker sides.
    const glm::mat4 P2 = cameraProjection(camera(), frame, 2.0);
    const glm::vec4 nearest = P2 * glm::vec4(0, 0, -kNearPlaneSides * 2.0, 1);
    const glm::vec4 farthest = P2 * glm::vec4(0, 0, -kFarPlaneSides * 2.0, 1);
    EXPECT_NEAR(nearest.z / nearest.w, -1.0, 1e-4);
    EXPECT_NEAR(farthest.z / farthest.w, 1.0, 1e-4);
}

// A model 2 by 3 across and 3 tall, facing -y, on a marker 1.5 across facing the camera.
TEST(PosePlacement, TheModelStandsOnItsMarkerFacingThePrintedTopEdge) {
    SceneBounds model;
    model.min = {-1, -2, 0};
    model.max = {1, 1, 3};
    MarkerPose pose;
    cv::Rodrigues(cv::Matx33d(1, 0, 0, 0, -1, 0, 0, 0, -1), pose.rvec);
    pose.tvec = {0.5, 0.25, 10};
    const glm::mat4 M = modelOnMarker(pose, 1.5, model);
    const auto eye = [&](glm::vec3 p) { return glm::vec3(M * glm::vec4(p, 1.0f)); };
    const auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-5f; };
    // The footprint's centre on the marker's centre, in the GL eye (y up, looking down -z).
    EXPECT_TRUE(near(eye({0, -0.5f, 0}), {0.5f, -0.25f, -10}));
    // Footprint 3 across becomes 1.5: half size; up is out of the marker, toward the camera.
    EXPECT_TRUE(near(eye({0, -0.5f, 3}) - eye({0, -0.5f, 0}), {0, 0, 1.5f}));
    // The nose (toward -y) points to the printed top edge, which is up in the image.
    EXPECT_TRUE(near(eye({0, -2, 0}) - eye({0, -0.5f, 0}), {0, 0.75f, 0}));
    EXPECT_TRUE(near(eye({1, -0.5f, 0}) - eye({0, -0.5f, 0}), {-0.5f, 0, 0}));
}

// Frames are drawn straightened, and the models through the straightened view, only with poses
// through a lens with distortion; the mesh follows the frame's size.
TEST(PosePlacement, OnlyALensWithDistortionStraightensTheFrame) {
    CameraModel bent = camera();
    bent.distortion.at<double>(0) = -0.3;
    struct Case {
        bool pose;
        CameraModel lens;
        bool straightened;
    };
    for (const Case& c :
         {Case{true, bent, true}, Case{false, bent, false}, Case{true, camera(), false}}) {
        SCOPED_TRACE(testing::Message() << "pose " << c.pose << ", k1 " << c.lens.distortion);
        DetectionOptions options(DetectionMode::Robust);
        options.pose = c.pose;
        options.camera = c.lens;
        std::optional<StraighteningMesh> mesh;
        for (const cv::Size frame : {cv::Size(640, 360), cv::Size(640, 480)}) {
            meshForPoses(options, frame, mesh);
            const CameraModel lens = scaledCamera(c.lens, frame);
            ASSERT_EQ(mesh.has_value(), c.straightened);
            const CameraModel drawing = drawingCamera(options, mesh, frame);
            EXPECT_EQ(drawing.cameraMatrix,
                      c.straightened ? straightenedCamera(lens).cameraMatrix : lens.cameraMatrix);
            if (mesh) {
                EXPECT_EQ(mesh->view.imageSize, frame);
            }
        }
    }
}
