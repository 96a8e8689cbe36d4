#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <opencv2/core.hpp>

#include "frame_scaling.h"
#include "support/test_video.h"
#include "support/viewer_process.h"

namespace {

const std::string kWorkDir = RUNTIME_DATA_DIR;

// Waits until the window shows the given image, or the time is up; returns the last shot.
cv::Mat waitForScreen(ViewerProcess& viewer, unsigned long window, const cv::Mat& expected) {
    cv::Mat shot;
    for (int attempt = 0; attempt < 50; ++attempt) {
        shot = viewer.screenshot(window);
        if (shot.size() == expected.size() && cv::norm(shot, expected, cv::NORM_INF) <= 2) break;
        usleep(200000);
    }
    return shot;
}

}  // namespace

TEST(ViewerEndToEnd, ShowsVideoUntilItsLastFrameAndEndsOnEscape) {
    TempPath video(".avi");
    writeVideo(video.str(), numberedFrames(8, {1280, 720}));
    cv::Mat lastFrame;
    scaleFrame(readVideo(video.str()).back(), lastFrame);

    ViewerProcess viewer({video.str()}, kWorkDir);
    const unsigned long window = viewer.waitForWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(viewer.windowName(window), "OpenGL render");
    EXPECT_EQ(viewer.windowSize(window), cv::Size(640, 360));

    const cv::Mat shot = waitForScreen(viewer, window, lastFrame);
    ASSERT_EQ(shot.size(), lastFrame.size());
    EXPECT_LE(cv::norm(shot, lastFrame, cv::NORM_INF), 2);

    EXPECT_EQ(viewer.waitForExit(0.5), -1) << "the viewer keeps running at the end of the video";
    viewer.pressKey(window, "a");
    EXPECT_EQ(viewer.waitForExit(0.5), -1) << "other keys are ignored";
    viewer.pressKey(window, "Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
}

// Each source the viewer cannot read leaves the window empty but alive until Escape.
class ViewerBadSource : public testing::TestWithParam<const char*> {};

TEST_P(ViewerBadSource, RunsUntilEscapeAndEndsWithStatusZero) {
    TempPath file(".avi");
    const std::string kind = GetParam();
    std::vector<std::string> arguments{file.str()};
    if (kind == "missing") {
        arguments = {"/nonexistent/clip.avi"};
    } else if (kind == "directory") {
        arguments = {"/tmp"};
    } else if (kind == "not a video") {
        std::ofstream(file.str()) << "this is plain text, not a video\n";
    } else if (kind == "truncated") {
        TempPath whole(".avi");
        writeVideo(whole.str(), numberedFrames(10, {640, 360}));
        std::ifstream in(whole.str(), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        std::ofstream(file.str(), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    } else if (kind == "very wide frames") {
        writeVideo(file.str(), numberedFrames(3, {4000, 4}));
    } else if (kind == "extra arguments") {
        writeVideo(file.str(), numberedFrames(3, {640, 360}));
        arguments = {file.str(), "/nonexistent/picture.png", "third", "fourth"};
    }  // "empty": the temporary file as it is

    ViewerProcess viewer(arguments, kWorkDir);
    const unsigned long window = viewer.waitForWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(viewer.waitForExit(1.5), -1) << "the viewer keeps running";
    viewer.pressKey(window, "Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, ViewerBadSource,
                         testing::Values("missing", "directory", "empty", "not a video",
                                         "truncated", "very wide frames", "extra arguments"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });
