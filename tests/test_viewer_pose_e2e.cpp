// The viewer with --pose, driven under Xvfb on clips of one marker at a known pose: the model
// it draws against the model the true pose puts there, and its size at twice the distance.
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "frame_scaling.h"
#include "support/model_silhouette.h"
#include "support/printed_scenes.h"
#include "support/test_video.h"
#include "support/viewer_process.h"

using namespace arv;
using namespace arv::detail;

namespace {

const std::string kWorkDir = RUNTIME_DATA_DIR;
const cv::Size kSource(1280, 720);

CameraModel sourceCamera() { return pinholeCamera(1400, 1400, 639.5, 359.5, kSource); }

// A marker lying on a table that the camera looks down on: face up toward the camera at 50
// degrees from its line of sight, turned a little in its plane.
const cv::Matx33d kOnTable =
    cv::Matx33d(1, 0, 0, 0, -1, 0, 0, 0, -1) * rotation({1, 0, 0}, -50) * rotation({0, 0, 1}, 20);

// A clip of a marker at pose kOnTable, t over a green textured ground, unlike the model's fur.
std::string writeClip(const TempDir& dir, const std::string& name, const cv::Vec3d& t) {
    cv::Mat grey = texturedBackground(3, 150.0, kSource);
    pasteOnBorder(grey, printedMarker(433),
                  projectedMarkerCorners(kOnTable, t, 1.0, sourceCamera()));
    cv::Mat frame;
    cv::Mat tint[] = {grey * 0.3, grey, grey * 0.4};
    cv::merge(tint, 3, frame);
    cv::Mat marker = cv::Mat(grey < 100) | cv::Mat(grey > 200);  // keep the print black and white
    cv::Mat greyColour;
    cv::cvtColor(grey, greyColour, cv::COLOR_GRAY2BGR);
    greyColour.copyTo(frame, marker);
    const std::string path = dir.file(name);
    writeVideo(path, std::vector<cv::Mat>(8, photograph(frame)));
    return path;
}

struct ViewerRun {
    cv::Mat drawn;  // the model's silhouette: where the window differs from the frame
    std::string output;
};

ViewerRun runViewer(const std::string& clip, const std::string& cameraFile,
                    const std::string& poseOption = "--pose") {
    ViewerProcess viewer({poseOption, "--camera-file", cameraFile, clip}, kWorkDir);
    const unsigned long window = viewer.waitForWindow();
    // The clip's eight frames and two passes of its last one: the last frame is on screen.
    viewer.waitForLines(10);
    const cv::Mat shot = viewer.screenshot(window);
    viewer.pressKey(window, "Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    cv::Mat frame;
    scaleFrame(readVideo(clip).back(), frame);
    EXPECT_EQ(shot.size(), frame.size());
    return {drawnSilhouettes(shot, frame), viewer.output()};
}

double overlap(const cv::Mat& a, const cv::Mat& b) {
    return static_cast<double>(cv::countNonZero(a & b)) / cv::countNonZero(a | b);
}

}  // namespace

TEST(ViewerPose, ModelStandsWhereTheTruePosePutsItAndShrinksWithDistance) {
    const ViewerModel model = loadViewerModel(kWorkDir + "/bunny.3DS");
    ASSERT_FALSE(model.triangles.empty());
    const TempDir dir;
    const std::string cameraFile = dir.file("camera.yml");
    ASSERT_TRUE(writeCameraFile(cameraFile, sourceCamera(), 0.0));

    const cv::Vec3d nearPose(0.4, 0.6, 7.0);
    int area[2] = {0, 0};
    for (int far = 0; far < 2; ++far) {
        const cv::Vec3d t = nearPose * (far ? 2.0 : 1.0);
        SCOPED_TRACE(testing::Message() << "marker at " << t);
        const ViewerRun run =
            runViewer(writeClip(dir, "clip" + std::to_string(far) + ".avi", t), cameraFile);
        const cv::Mat truth = modelSilhouette(
            model, kOnTable, t, scaledCamera(sourceCamera(), run.drawn.size()), run.drawn.size());
        EXPECT_GE(overlap(run.drawn, truth), 0.9);
        area[far] = cv::countNonZero(run.drawn);
        EXPECT_EQ(run.output.rfind("markerCenter: ", 0), 0u) << run.output.substr(0, 200);
    }
    EXPECT_NEAR(static_cast<double>(area[1]) / area[0], 0.25, 0.05);
}

// With --smooth the model stands on a still marker just the same.
TEST(ViewerPose, SmoothedModelStandsWhereTheTruePosePutsIt) {
    const ViewerModel model = loadViewerModel(kWorkDir + "/bunny.3DS");
    ASSERT_FALSE(model.triangles.empty());
    const TempDir dir;
    const std::string cameraFile = dir.file("camera.yml");
    ASSERT_TRUE(writeCameraFile(cameraFile, sourceCamera(), 0.0));
    const cv::Vec3d t(0.4, 0.6, 7.0);
    const ViewerRun run = runViewer(writeClip(dir, "clip.avi", t), cameraFile, "--smooth");
    const cv::Mat truth = modelSilhouette(
        model, kOnTable, t, scaledCamera(sourceCamera(), run.drawn.size()), run.drawn.size());
    EXPECT_GE(overlap(run.drawn, truth), 0.9);
}
