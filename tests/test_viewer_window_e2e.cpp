// The viewer on a user's desk, driven under Xvfb: frames of any shape fitted to a window of
// any size with the models on their markers, options and help without a display, sources
// that cannot be opened, runtime files found from any directory, recording to a file, and
// playing at a video's own rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "background.h"
#include "frame_detection.h"
#include "support/test_video.h"
#include "support/tool_run.h"
#include "support/viewer_process.h"

using namespace arv::detail;

namespace {

const std::string kWorkDir = RUNTIME_DATA_DIR;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// What the window should show for a frame: the frame fitted to the window, centred between
// black bars, as the viewer draws it; and where, in window pixels, each model stands.
struct ExpectedWindow {
    cv::Mat image;
    std::vector<cv::Rect> modelBoxes;
};

ExpectedWindow expectWindow(const cv::Mat& frame, cv::Size window) {
    ExpectedWindow expected;
    cv::Mat resized;
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonical;
    findMarkersInFrame(frame, resized, markers, canonical);
    const FrameViewport viewport = fitFrameToWindow(resized.size(), window);
    cv::Mat buffer, drawn;
    makeBackgroundBuffer(resized, buffer, viewport.drawn);
    cv::flip(buffer, drawn, 0);
    cv::cvtColor(drawn, drawn, cv::COLOR_RGB2BGR);
    expected.image = cv::Mat::zeros(window, CV_8UC3);
    // The origin counts from the bottom; image rows from the top.
    const cv::Point topLeft(viewport.origin.x,
                            window.height - viewport.origin.y - viewport.drawn.height);
    drawn.copyTo(expected.image(cv::Rect(topLeft, viewport.drawn)));
    for (const Marker& marker : markers) {
        if (marker.id == -1) continue;
        // The rabbit rises from the centre, about a sixth of the frame's height.
        const cv::Point2d centre =
            cv::Point2d(topLeft) + cv::Point2d(marker.center) * viewport.scale;
        const double s = viewport.scale;
        expected.modelBoxes.emplace_back(
            cv::Point(cvRound(centre.x - 30 * s), cvRound(centre.y - 75 * s)),
            cv::Size(cvRound(60 * s), cvRound(90 * s)));
    }
    return expected;
}

// The difference between the window and the expected image outside the model boxes.
cv::Mat differenceOutsideModels(const cv::Mat& shot, const ExpectedWindow& expected) {
    cv::Mat outside(shot.size(), CV_8UC1, cv::Scalar(255));
    for (const cv::Rect& box : expected.modelBoxes)
        outside(box & cv::Rect(cv::Point(0, 0), shot.size())).setTo(0);
    cv::Mat difference;
    cv::absdiff(shot, expected.image, difference);
    difference.setTo(cv::Scalar::all(0), outside == 0);
    return difference;
}

bool backgroundMatches(const cv::Mat& shot, const ExpectedWindow& expected) {
    return shot.size() == expected.image.size() &&
           cv::norm(differenceOutsideModels(shot, expected), cv::NORM_INF) <= 2;
}

// The window equals the expected image outside the model boxes, and each box holds a model.
void expectWindowShows(const cv::Mat& shot, const ExpectedWindow& expected) {
    ASSERT_EQ(shot.size(), expected.image.size());
    ASSERT_FALSE(expected.modelBoxes.empty());
    for (const cv::Rect& box : expected.modelBoxes) {
        const cv::Rect inWindow = box & cv::Rect(cv::Point(0, 0), shot.size());
        cv::Mat changed;
        cv::absdiff(shot(inWindow), expected.image(inWindow), changed);
        cv::cvtColor(changed, changed, cv::COLOR_BGR2GRAY);
        EXPECT_GT(cv::countNonZero(changed > 30), inWindow.area() / 20) << "no model at " << box;
    }
    EXPECT_LE(cv::norm(differenceOutsideModels(shot, expected), cv::NORM_INF), 2);
}

class ViewerWindow : public testing::Test {
  protected:
    static constexpr int kFrames = 12;

    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        ASSERT_TRUE(writeDemoClip(kFrames, wideClip(), dir_->file("wide.txt")));
        ASSERT_TRUE(writeDemoClip(kFrames, squareishClip(), dir_->file("43.txt"), {640, 480}));
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::string wideClip() { return dir_->file("wide.avi"); }
    static std::string squareishClip() { return dir_->file("43.avi"); }

    static inline std::unique_ptr<TempDir> dir_;
};

}  // namespace

// A 4:3 camera's frames are drawn whole, between bars, with each model on its marker.
TEST_F(ViewerWindow, FourByThreeFramesFitTheWindowWithModelsOnTheirMarkers) {
    ViewerProcess viewer({squareishClip()}, kWorkDir);
    const unsigned long window = viewer.waitForWindow();
    viewer.waitForLines(4 * (kFrames + 3));
    const cv::Mat shot = viewer.screenshot(window);
    viewer.pressKey(window, "Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    expectWindowShows(shot, expectWindow(readVideo(squareishClip()).back(), {640, 360}));
}

// Resized larger or smaller, the window keeps the whole frame and the models with it.
TEST_F(ViewerWindow, ResizedWindowKeepsTheFrameAndItsModelsTogether) {
    for (const cv::Size size : {cv::Size(1280, 720), cv::Size(400, 300)}) {
        SCOPED_TRACE(testing::Message() << "window " << size);
        ViewerProcess viewer({wideClip()}, kWorkDir);
        const unsigned long window = viewer.waitForWindow();
        viewer.waitForLines(4 * kFrames);
        viewer.resize(window, size);
        const ExpectedWindow expected = expectWindow(readVideo(wideClip()).back(), size);
        // The passes after the resize draw the frame at the new size.
        const cv::Mat shot = viewer.waitForScreen(
            window, [&](const cv::Mat& shot) { return backgroundMatches(shot, expected); });
        viewer.pressKey(window, "Escape");
        EXPECT_EQ(viewer.waitForExit(), 0);
        expectWindowShows(shot, expected);
    }
}

// Help and refusals come before any window or display is needed.
TEST(ViewerOptions, HelpAndRefusalsNeedNoDisplay) {
    const struct {
        std::vector<std::string> words;
        int status;
    } cases[] = {
        {{"--help"}, 0},
        {{"-h"}, 0},
        {{"--bogus"}, 2},
        {{"--bogus", "clip.avi"}, 2},
        {{"--camera", "x"}, 2},
        {{"--threads", "-1"}, 2},
        {{"--marker-side", "0"}, 2},
    };
    std::vector<ToolCall> calls;
    for (const auto& c : cases) {
        calls.push_back({"env", {"-u", "DISPLAY", VIEWER_PATH}});
        calls.back().arguments.insert(calls.back().arguments.end(), c.words.begin(), c.words.end());
    }
    const std::vector<ToolResult> runs = runTools(calls);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const ToolResult& run = runs[i];
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 0) {
            EXPECT_EQ(run.out.rfind("Usage: arviewer", 0), 0u) << run.out;
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(lineCount(run.err), 1) << run.err;
            EXPECT_EQ(run.err.rfind("arviewer: ", 0), 0u) << run.err;
        }
    }
}

TEST_F(ViewerWindow, SourceThatCannotBeOpenedIsNamedInOneLine) {
    const TempPath empty(".avi");
    std::ofstream(empty.str()) << "not a video\n";
    const struct {
        std::vector<std::string> arguments;
        std::string name;
    } cases[] = {
        {{"/nonexistent/clip.avi"}, "/nonexistent/clip.avi"},
        {{empty.str()}, empty.str()},
        {{"--camera", "7"}, "camera 7"},
    };
    // Side by side, each driven through its own window.
    std::vector<std::unique_ptr<ViewerProcess>> viewers;
    for (const auto& c : cases)
        viewers.push_back(std::make_unique<ViewerProcess>(c.arguments, kWorkDir));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ViewerProcess& viewer = *viewers[i];
        const unsigned long window = viewer.waitForWindow();
        viewer.waitForLines(1);
        EXPECT_TRUE(viewer.keepsRunning());
        viewer.pressKey(window, "Escape");
        EXPECT_EQ(viewer.waitForExit(), 0);
        EXPECT_EQ(viewer.output(), "Error: can't open video source: " + cases[i].name + "\n");
    }
}

// Shaders, model and textures come from the data folder beside the executable when the
// working directory has none.
TEST_F(ViewerWindow, StartedAnywhereItShowsWhatItShowsFromItsDataFolder) {
    const TempDir elsewhere;
    cv::Mat shots[2];
    std::string outputs[2];
    const std::string dirs[] = {kWorkDir, elsewhere.str()};
    for (int i = 0; i < 2; ++i) {
        ViewerProcess viewer({wideClip()}, dirs[i]);
        const unsigned long window = viewer.waitForWindow();
        viewer.waitForLines(4 * (kFrames + 3));
        shots[i] = viewer.screenshot(window);
        viewer.pressKey(window, "Escape");
        EXPECT_EQ(viewer.waitForExit(), 0);
        outputs[i] = viewer.output();
    }
    EXPECT_EQ(outputs[1].find("Error"), std::string::npos) << outputs[1].substr(0, 300);
    ASSERT_EQ(shots[0].size(), shots[1].size());
    EXPECT_EQ(cv::norm(shots[0], shots[1], cv::NORM_INF), 0);
}

// Recording needs a video file to end with; the camera is refused before any window opens.
TEST(ViewerOptions, RecordingACameraIsRefused) {
    const TempDir dir;
    const ToolResult run = runTool(VIEWER_PATH, {"--record", dir.file("out.avi")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("--record"), std::string::npos) << run.err;
}

// Every frame of the clip drawn once, models and all, into the file; then the viewer ends.
TEST_F(ViewerWindow, RecordWritesEveryFrameOnceWithItsModels) {
    const std::string recording = dir_->file("recording.avi");
    ViewerProcess viewer({"--record", recording, wideClip()}, kWorkDir);
    EXPECT_EQ(viewer.waitForExit(60), 0);
    const std::vector<cv::Mat> recorded = readVideo(recording);
    const std::vector<cv::Mat> clip = readVideo(wideClip());
    ASSERT_EQ(recorded.size(), clip.size());
    for (size_t i = 0; i < clip.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const ExpectedWindow expected = expectWindow(clip[i], {640, 360});
        ASSERT_EQ(recorded[i].size(), expected.image.size());
        cv::Mat outside(recorded[i].size(), CV_8UC1, cv::Scalar(255));
        for (const cv::Rect& box : expected.modelBoxes) {
            const cv::Rect inFrame = box & cv::Rect(cv::Point(0, 0), recorded[i].size());
            outside(inFrame).setTo(0);
            cv::Mat changed;
            cv::absdiff(recorded[i](inFrame), expected.image(inFrame), changed);
            cv::cvtColor(changed, changed, cv::COLOR_BGR2GRAY);
            EXPECT_GT(cv::countNonZero(changed > 40), inFrame.area() / 20) << "no model at " << box;
        }
        // Motion JPEG is lossy: the frame itself agrees on average, not pixel for pixel.
        cv::Mat difference;
        cv::absdiff(recorded[i], expected.image, difference);
        EXPECT_LE(cv::mean(difference, outside)[1], 3.0);
    }
}

// Looping, the clip starts again from its first frame rather than staying on its last: the first
// frame's markers come round again.
TEST_F(ViewerWindow, LoopPlaysTheClipAgainFromItsStart) {
    cv::Mat resized;
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonical;
    findMarkersInFrame(readVideo(wideClip()).front(), resized, markers, canonical);
    ASSERT_FALSE(markers.empty());
    const std::string firstLine = "markerCenter: " + std::to_string(markers[0].center.x) + " " +
                                  std::to_string(markers[0].center.y);
    ViewerProcess viewer({"--loop", wideClip()}, kWorkDir);
    const unsigned long window = viewer.waitForWindow();
    viewer.waitForLines(4 * kFrames * 4);
    viewer.pressKey(window, "Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    const std::vector<std::string> printed = lines(viewer.output());
    EXPECT_GE(std::count(printed.begin(), printed.end(), firstLine), 3);
}

// A clip of 3 seconds takes at least that long to play through; as fast as passes run, it
// would be over in a fraction of that.
TEST_F(ViewerWindow, RealtimePlaysAtTheClipsOwnRate) {
    ViewerProcess viewer({"--realtime", wideClip()}, kWorkDir);
    const auto start = std::chrono::steady_clock::now();
    const unsigned long window = viewer.waitForWindow();
    viewer.waitForLines(4 * kFrames);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    viewer.pressKey(window, "Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    EXPECT_GE(seconds, (kFrames - 1) / 30.0);
}
