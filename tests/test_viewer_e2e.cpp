/*
 * Runs the viewer as a separate process on generated clips and judges it from outside, by its
 * window, its screen, its staying alive and its exit status. Each test finds the window first,
 * since keys are sent to it, and waits for the exit only after Escape, because the end of a video
 * does not end the viewer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <opencv2/core.hpp>

#include "frame_scaling.h"
#include "support/test_video.h"
#include "support/viewer_process.h"

using namespace arv::detail;

namespace {

const std::string kWorkDir = RUNTIME_DATA_DIR;

}  // namespace

TEST(ViewerEndToEnd, ShowsVideoUntilItsLastFrameAndEndsOnEscape) {
    TempPath video(".avi");
    writeVideo(video.str(), numberedFrames(8, {1280, 720}));
    cv::Mat lastFrame;
    // Read back from the file, so the expected picture carries the codec's losses too, and scaled
    // from 1280x720 to the window's 640x360.
    scaleFrame(readVideo(video.str()).back(), lastFrame);

    ViewerProcess viewer({video.str()}, kWorkDir);
    const unsigned long window = viewer.waitForWindow();
    EXPECT_EQ(viewer.windowName(window), "OpenGL render");
    EXPECT_EQ(viewer.windowSize(window), cv::Size(640, 360));

    viewer.waitForScreen(window, [&](const cv::Mat& shot) {
        // Sizes are compared first because cv::norm throws when they differ; no channel of any
        // pixel may be off by more than 2.
        return shot.size() == lastFrame.size() && cv::norm(shot, lastFrame, cv::NORM_INF) <= 2;
    });

    EXPECT_TRUE(viewer.keepsRunning()) << "the viewer keeps running at the end of the video";
    viewer.pressKey(window, "a");
    EXPECT_TRUE(viewer.keepsRunning()) << "other keys are ignored";
    viewer.pressKey(window, "Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
}

// Each source the viewer cannot read leaves the window empty but alive until Escape. The
// viewers run side by side, each driven through its own window.
TEST(ViewerEndToEnd, BadSourcesRunUntilEscapeAndEndWithStatusZero) {
    const TempDir dir;
    const std::string file = dir.file("clip.avi");
    // Fitted to a width of 640 in proportion, such a frame would be 4 * 640 / 4000 = 0.64 pixels
    // high, less than one row.
    writeVideo(dir.file("wide.avi"), numberedFrames(3, {4000, 4}));
    writeVideo(dir.file("short.avi"), numberedFrames(3, {640, 360}));
    std::ofstream(dir.file("empty.avi"));
    std::ofstream(dir.file("text.avi")) << "this is plain text, not a video\n";
    {
        writeVideo(dir.file("whole.avi"), numberedFrames(10, {640, 360}));
        std::ifstream in(dir.file("whole.avi"), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        // The temporary stream closes at the end of the statement, so the half file is on disk
        // before a viewer opens it.
        std::ofstream(dir.file("truncated.avi"), std::ios::binary)
            << bytes.substr(0, bytes.size() / 2);
    }
    const struct {
        const char* kind;
        std::vector<std::string> arguments;
    } cases[] = {
        {"missing", {"/nonexistent/clip.avi"}},
        {"directory", {"/tmp"}},
        {"empty", {dir.file("empty.avi")}},
        {"not a video", {dir.file("text.avi")}},
        {"truncated", {dir.file("truncated.avi")}},
        {"very wide frames", {dir.file("wide.avi")}},
        {"extra arguments", {dir.file("short.avi"), "/nonexistent/picture.png", "third", "fourth"}},
    };
    // Held by pointer, so a growing vector never moves a ViewerProcess.
    std::vector<std::unique_ptr<ViewerProcess>> viewers;
    for (const auto& c : cases)
        viewers.push_back(std::make_unique<ViewerProcess>(c.arguments, kWorkDir));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].kind);
        ViewerProcess& viewer = *viewers[i];
        const unsigned long window = viewer.waitForWindow();
        EXPECT_TRUE(viewer.keepsRunning());
        viewer.pressKey(window, "Escape");
        EXPECT_EQ(viewer.waitForExit(), 0);
    }
}
