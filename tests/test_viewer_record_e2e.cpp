// The viewer's recording, driven under Xvfb: every frame of a clip drawn once and written in
// its order, whatever the clip's length, also when the file ends before its header says; and a
// recording ended with Escape keeps the passes drawn until then.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <opencv2/imgproc.hpp>

#include "support/test_video.h"
#include "support/viewer_process.h"

namespace {

const std::string kWorkDir = RUNTIME_DATA_DIR;
// The window's size: frames of this size are drawn as they are, with no scaling.
const cv::Size kWindow(640, 360);
// Mean difference per channel allowed between a recorded frame and the one it was drawn from:
// both went through Motion JPEG once, with no scaling between.
constexpr double kSameFrame = 3.0;

double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// Each recorded frame is the clip's frame of the same place, and no other frame is nearer.
void expectFramesInOrder(const std::vector<cv::Mat>& recorded, const std::vector<cv::Mat>& clip) {
    ASSERT_LE(recorded.size(), clip.size());
    for (size_t i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        ASSERT_EQ(recorded[i].size(), kWindow);
        size_t nearest = 0;
        double nearestDifference = std::numeric_limits<double>::max();
        for (size_t j = 0; j < clip.size(); ++j) {
            const double difference = meanDifference(recorded[i], clip[j]);
            if (difference < nearestDifference) {
                nearest = j;
                nearestDifference = difference;
            }
        }
        EXPECT_EQ(nearest, i);
        EXPECT_LE(nearestDifference, kSameFrame);
    }
}

// The viewer's recording of the clip, once it has ended with status 0.
std::vector<cv::Mat> recordClip(const TempDir& dir, const std::string& clip) {
    const std::string recording = dir.file("recording.avi");
    ViewerProcess viewer({"--record", recording, clip}, kWorkDir);
    EXPECT_EQ(viewer.waitForExit(60), 0);
    return readVideo(recording);
}

}  // namespace

// Clips of one frame, a few and an odd number more than the frames read ahead or queued.
class ViewerRecordLength : public testing::TestWithParam<int> {};

TEST_P(ViewerRecordLength, EveryFrameIsWrittenOnceInItsOrder) {
    const TempDir dir;
    const std::string clip = dir.file("clip.avi");
    writeVideo(clip, numberedFrames(GetParam(), kWindow));
    const std::vector<cv::Mat> decoded = readVideo(clip);
    ASSERT_EQ(decoded.size(), static_cast<size_t>(GetParam()));
    const std::vector<cv::Mat> recorded = recordClip(dir, clip);
    EXPECT_EQ(recorded.size(), decoded.size());
    expectFramesInOrder(recorded, decoded);
}

INSTANTIATE_TEST_SUITE_P(Frames, ViewerRecordLength, testing::Values(1, 3, 7, 13));

// A file cut short, its header still counting every frame: the frames that can be decoded are
// recorded, and the viewer ends as at a whole clip's end.
TEST(ViewerRecord, AClipThatEndsEarlyIsRecordedAsFarAsItGoes) {
    const TempDir dir;
    const std::string clip = dir.file("clip.avi");
    writeVideo(clip, numberedFrames(12, kWindow));
    std::filesystem::resize_file(clip, std::filesystem::file_size(clip) * 3 / 5);
    const std::vector<cv::Mat> decoded = readVideo(clip);
    ASSERT_GT(decoded.size(), 0u);
    ASSERT_LT(decoded.size(), 12u);
    const std::vector<cv::Mat> recorded = recordClip(dir, clip);
    EXPECT_EQ(recorded.size(), decoded.size());
    expectFramesInOrder(recorded, decoded);
}

// Escape mid-recording ends the viewer with status 0 and a whole file: the clip's first frames,
// in order, at least as many as had been drawn when the key was pressed.
TEST(ViewerRecord, EscapeKeepsThePassesRecordedSoFar) {
    const TempDir dir;
    const std::string clip = dir.file("clip.avi");
    constexpr int kFrames = 300;
    ASSERT_TRUE(writeDemoClip(kFrames, clip, dir.file("truth.txt"), kWindow));
    const std::string recording = dir.file("recording.avi");
    ViewerProcess viewer({"--record", recording, clip}, kWorkDir);
    const unsigned long window = viewer.waitForWindow();
    // A line for each of a frame's four markers, and now and then one for a square read as a
    // marker besides: these lines come from at least half as many frames.
    constexpr int kDrawn = 10;
    viewer.waitForLines(4 * kDrawn);
    viewer.pressKey(window, "Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    const std::vector<cv::Mat> recorded = readVideo(recording);
    EXPECT_GE(recorded.size(), static_cast<size_t>(kDrawn / 2));
    ASSERT_LT(recorded.size(), static_cast<size_t>(kFrames));
    const std::vector<cv::Mat> decoded = readVideo(clip);
    // The models drawn over the markers take a small part of the window.
    for (size_t i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        EXPECT_LE(meanDifference(recorded[i], decoded[i]), 2 * kSameFrame);
        if (i > 0) {
            EXPECT_LT(meanDifference(recorded[i], decoded[i]),
                      meanDifference(recorded[i], decoded[i - 1]));
        }
    }
}
