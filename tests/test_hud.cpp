// The heads-up display's decisions, without a window: what each key does, the pause and
// snapshot requests, the pass rate, snapshot files that never overwrite one, and where the
// marks land over the frame as drawn.
#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>

#include "hud_layout.h"
#include "hud_pass.h"
#include "hud_state.h"
#include "lens_undistortion.h"
#include "pose_placement.h"
#include "snapshot_file.h"
#include "support/printed_scenes.h"
#include "support/test_video.h"

using namespace arv;
using namespace arv::detail;

namespace {

using std::chrono::milliseconds;

const cv::Vec3b kRed(255, 0, 0), kGreen(0, 255, 0);

Marker squareMarker(int id, cv::Point topLeft, int side) {
    Marker marker;
    marker.id = id;
    marker.corners = {topLeft, topLeft + cv::Point(side, 0), topLeft + cv::Point(side, side),
                      topLeft + cv::Point(0, side)};
    return marker;
}

// Frame and window the same size: window pixels are the frame's, shifted to pixel centres.
DrawnFrame unscaled(cv::Size size) { return {size, fitFrameToWindow(size, size), {}, {}, 1.0}; }

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Without the display only Escape does anything, as before it existed.
TEST(HudKeys, EachKeyDoesWhatItSaysOnlyWithTheDisplay) {
    const struct {
        unsigned char key;
        KeyAction withHud, without;
    } cases[] = {
        {27, KeyAction::Quit, KeyAction::Quit},         {'q', KeyAction::Quit, KeyAction::None},
        {' ', KeyAction::TogglePause, KeyAction::None}, {'s', KeyAction::Snapshot, KeyAction::None},
        {'a', KeyAction::None, KeyAction::None},        {'Q', KeyAction::None, KeyAction::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key));
        EXPECT_EQ(keyAction(c.key, true), c.withHud);
        EXPECT_EQ(keyAction(c.key, false), c.without);
    }
}

// Space asks for a pause that the next pass begins; space again goes on, even before that pass.
TEST(HudKeys, SpacePausesAtTheNextPassAndGoesOnAgain) {
    HudState hud;
    hud.press(KeyAction::TogglePause);
    EXPECT_TRUE(hud.pauseDue());
    EXPECT_FALSE(hud.paused());
    hud.pause(cv::Mat(2, 2, CV_8UC3, cv::Scalar::all(7)));
    EXPECT_TRUE(hud.paused());
    EXPECT_FALSE(hud.pauseDue());
    hud.press(KeyAction::TogglePause);
    EXPECT_FALSE(hud.paused());
    EXPECT_TRUE(hud.pausedPicture().empty());

    hud.press(KeyAction::TogglePause);
    hud.press(KeyAction::TogglePause);
    EXPECT_FALSE(hud.pauseDue());
    EXPECT_FALSE(hud.paused());

    // Two presses before a pass make one snapshot.
    EXPECT_FALSE(hud.takeSnapshotRequest());
    hud.press(KeyAction::Snapshot);
    hud.press(KeyAction::Snapshot);
    EXPECT_TRUE(hud.takeSnapshotRequest());
    EXPECT_FALSE(hud.takeSnapshotRequest());
}

// The rate counts the last second's passes only, so it follows a change within a second.
TEST(HudPassRate, AveragesTheLastSecondsPasses) {
    PassRate rate;
    const PassRate::Clock::time_point start{};
    EXPECT_EQ(rate.perSecond(), 0.0);
    rate.count(start);
    EXPECT_EQ(rate.perSecond(), 0.0);
    PassRate::Clock::time_point now = start;
    for (int i = 0; i < 200; ++i) rate.count(now += milliseconds(10));
    EXPECT_NEAR(rate.perSecond(), 100.0, 1e-6);
    for (int i = 0; i < 50; ++i) rate.count(now += milliseconds(40));
    EXPECT_NEAR(rate.perSecond(), 25.0, 1e-6);
}

// Each snapshot takes the first free name, passing over files already there, whatever their
// numbers, and leaves them as they are.
TEST(HudSnapshot, TakesTheFirstFreeNameAndNeverOverwrites) {
    const TempDir dir;
    for (const char* name : {"arviewer-snapshot-1.png", "arviewer-snapshot-3.png"})
        std::ofstream(dir.file(name)) << "kept";
    cv::Mat picture(36, 64, CV_8UC3);
    cv::randu(picture, 0, 256);
    EXPECT_EQ(saveSnapshot(picture, dir.str()), "Saved " + dir.file("arviewer-snapshot-2.png"));
    EXPECT_EQ(saveSnapshot(picture, dir.str()), "Saved " + dir.file("arviewer-snapshot-4.png"));
    EXPECT_EQ(fileText(dir.file("arviewer-snapshot-1.png")), "kept");
    EXPECT_EQ(fileText(dir.file("arviewer-snapshot-3.png")), "kept");
    const cv::Mat saved = cv::imread(dir.file("arviewer-snapshot-4.png"));
    ASSERT_EQ(saved.size(), picture.size());
    EXPECT_EQ(cv::norm(saved, picture, cv::NORM_INF), 0);
}

TEST(HudSnapshot, SaysWhyWhenNoFileCanBeMade) {
    const TempDir dir;
    const std::string missing = dir.file("missing");
    EXPECT_EQ(saveSnapshot(cv::Mat(4, 4, CV_8UC3), missing),
              "Error: can't save a snapshot in " + missing + ": No such file or directory");
    // A picture the encoder refuses leaves no empty file behind.
    const std::string line = saveSnapshot(cv::Mat(), dir.str());
    EXPECT_EQ(line.rfind("Error: can't save a snapshot in " + dir.str() + ": ", 0), 0u) << line;
    EXPECT_FALSE(std::ifstream(dir.file("arviewer-snapshot-1.png")).good());
}

// A frame pixel lands at its centre in the frame as drawn: scaled, between bars, from the top.
TEST(HudLayout, FramePixelsLandOnTheFrameAsDrawn) {
    const struct {
        cv::Size frame, window;
        cv::Point2f point, expected;
    } cases[] = {
        {{640, 360}, {640, 360}, {0, 0}, {0.5f, 0.5f}},
        {{640, 360}, {640, 360}, {639, 359}, {639.5f, 359.5f}},
        // 4:3 in 16:9: three quarters the size, 80-pixel bars left and right.
        {{640, 480}, {640, 360}, {0, 0}, {80.375f, 0.375f}},
        {{640, 480}, {640, 360}, {320, 240}, {320.375f, 180.375f}},
        // 16:9 in 4:3: 225 rows drawn, 37 below and 38 above.
        {{640, 360}, {400, 300}, {0, 0}, {0.3125f, 38.3125f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " in " << c.window << " at " << c.point);
        const cv::Point2f p = frameToWindow(c.point, c.frame, fitFrameToWindow(c.frame, c.window));
        EXPECT_NEAR(p.x, c.expected.x, 1e-4);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4);
    }
}

// Each marker gets its closed outline; one whose code was read, its id just above it.
TEST(HudLayout, OutlinesEveryMarkerAndLabelsTheRecognisedOnes) {
    const HudPicture picture =
        markerMarks({squareMarker(17, {100, 80}, 40), squareMarker(-1, {300, 200}, 20)}, {},
                    unscaled({640, 360}));
    ASSERT_EQ(picture.lines.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        // Each side starts where the one before it ends, back round to the first corner.
        const HudLine& next = picture.lines[k / 4 * 4 + (k + 1) % 4];
        EXPECT_EQ(picture.lines[k].to, next.from) << "side " << k;
    }
    EXPECT_EQ(picture.lines[0].from, cv::Point2f(100.5f, 80.5f));
    EXPECT_EQ(picture.lines[2].from, cv::Point2f(140.5f, 120.5f));
    ASSERT_EQ(picture.texts.size(), 1u);
    EXPECT_EQ(picture.texts[0].text, "id 17");
    EXPECT_LT(picture.texts[0].at.y, 80.5f);
    EXPECT_NEAR(picture.texts[0].at.x, 100.5f, 1e-4);
}

// The axes go through the camera the models are drawn with, and are left out where they would
// reach behind it.
TEST(HudLayout, AxesAreTheMarkersFrameThroughThePoseCamera) {
    DrawnFrame frame = unscaled({640, 360});
    frame.poseCamera = pinholeCamera(500, 500, 319.5, 179.5, {640, 360});
    frame.markerSide = 2.0;
    const Marker marker = squareMarker(5, {250, 110}, 140);
    const MarkerPose facing{{0, 0, 0}, {0, 0, 10}, 0.0};
    const HudPicture picture = markerMarks({marker}, {facing}, frame);
    ASSERT_EQ(picture.lines.size(), 7u);
    const HudLine& x = picture.lines[4];
    const HudLine& y = picture.lines[5];
    EXPECT_EQ(x.rgb, kRed);
    EXPECT_EQ(y.rgb, kGreen);
    EXPECT_NEAR(cv::norm(x.from - cv::Point2f(320, 180)), 0, 1e-3);
    // Two units at ten in front, seen at 500 pixels of focal length: 100 pixels.
    EXPECT_NEAR(cv::norm(x.to - cv::Point2f(420, 180)), 0, 1e-3);
    EXPECT_NEAR(cv::norm(y.to - cv::Point2f(320, 280)), 0, 1e-3);

    const MarkerPose behind{{0, 0, 0}, {0, 0, -10}, 0.0};
    EXPECT_EQ(markerMarks({marker}, {behind}, frame).lines.size(), 4u);
    // Without a pose camera (models not on poses), no axes whatever the poses.
    EXPECT_EQ(markerMarks({marker}, {facing}, unscaled({640, 360})).lines.size(), 4u);
}

// Through a lens with distortion the frame is drawn straightened: the outline is carried
// there, onto the marker's corners as the straightened view sees them.
TEST(HudLayout, OutlineFollowsTheStraightenedFrame) {
    CameraModel lens = pinholeCamera(600, 600, 320, 180, {640, 360});
    lens.distortion.at<double>(0) = -0.3;
    const CameraModel view = straightenedCamera(lens);
    const cv::Matx33d R = rotation({1, 0.3, 0}, 35);
    const cv::Vec3d t(1.5, -0.8, 6);
    Marker marker;
    for (const cv::Point2f& corner : projectedMarkerCorners(R, t, 1.0, lens))
        marker.corners.emplace_back(corner);  // whole pixels, as the default detection has them
    DrawnFrame frame = unscaled({640, 360});
    frame.lens = lens;
    frame.poseCamera = view;
    const HudPicture picture = markerMarks({marker}, {}, frame);
    const MarkerQuad straight = projectedMarkerCorners(R, t, 1.0, view);
    ASSERT_EQ(picture.lines.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_LE(cv::norm(picture.lines[k].from - (straight[k] + cv::Point2f(0.5f, 0.5f))), 1.0)
            << "corner " << k;
}

// The marks take the frame as the viewer draws it: fitted to the window; with poses, through
// the models' camera; through a lens with distortion, straightened on the frame's mesh.
TEST(HudLayout, MarksTakeTheFrameAsTheViewerDrawsIt) {
    const cv::Mat frame(360, 640, CV_8UC3);
    const cv::Size window(400, 300);
    CameraModel lens = pinholeCamera(600, 600, 320, 180, {640, 360});
    DetectionOptions options;
    options.camera = lens;
    options.markerSide = 3.0;
    std::optional<StraighteningMesh> mesh;
    const HudScene scene{frame, {}, {}, options, mesh};

    DrawnFrame drawn = drawnFrame(scene, window);
    EXPECT_EQ(drawn.frameSize, frame.size());
    EXPECT_EQ(drawn.viewport.drawn, fitFrameToWindow(frame.size(), window).drawn);
    EXPECT_EQ(drawn.markerSide, 3.0);
    EXPECT_FALSE(drawn.poseCamera);
    EXPECT_FALSE(drawn.lens);

    options.pose = true;
    drawn = drawnFrame(scene, window);
    ASSERT_TRUE(drawn.poseCamera);
    EXPECT_EQ(drawn.poseCamera->cameraMatrix, lens.cameraMatrix);
    EXPECT_FALSE(drawn.lens);

    lens.distortion.at<double>(0) = -0.3;
    options.camera = lens;
    meshForPoses(options, frame.size(), mesh);
    ASSERT_TRUE(mesh);
    drawn = drawnFrame(scene, window);
    ASSERT_TRUE(drawn.poseCamera);
    EXPECT_EQ(drawn.poseCamera->cameraMatrix, mesh->view.cameraMatrix);
    ASSERT_TRUE(drawn.lens);
    EXPECT_EQ(cv::norm(drawn.lens->distortion, lens.distortion, cv::NORM_INF), 0);
}
