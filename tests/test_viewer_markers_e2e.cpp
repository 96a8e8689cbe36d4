// The complete viewer on the demo clip: models on the recognised markers, their centres on
// standard output, the picture over every marker, driven through its window under Xvfb.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "frame_detection.h"
#include "picture_overlay.h"
#include "support/test_video.h"
#include "support/viewer_process.h"

using namespace arv;
using namespace arv::detail;

namespace {

const std::string kWorkDir = RUNTIME_DATA_DIR;
constexpr int kFrames = 20;

// What the viewer should have made of one frame of the clip.
struct ExpectedFrame {
    cv::Mat resized;
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonicalMarkers;
    std::vector<std::string> centreLines;  // one per marker with an id, in detection order
};

ExpectedFrame expectFrame(const cv::Mat& frame, DetectionMode mode) {
    ExpectedFrame expected;
    if (mode == DetectionMode::Contour) {
        findMarkersInFrame(frame, expected.resized, expected.markers, expected.canonicalMarkers);
    } else {
        FrameDetection found;
        findMarkersInFrame(frame, {mode}, found);
        expected.resized = found.resized;
        expected.markers = found.markers;
        expected.canonicalMarkers = found.canonicalMarkers;
    }
    for (const Marker& marker : expected.markers) {
        if (marker.id == -1) continue;
        expected.centreLines.push_back("markerCenter: " + std::to_string(marker.center.x) + " " +
                                       std::to_string(marker.center.y));
    }
    return expected;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The picture to paste: blue is non-zero everywhere, so none of it is transparent.
cv::Mat stripedPicture() {
    cv::Mat picture(512, 512, CV_8UC3);
    for (int y = 0; y < picture.rows; ++y)
        picture.row(y).setTo(y / 64 % 2 ? cv::Scalar(250, 40, 200) : cv::Scalar(60, 230, 30));
    return picture;
}

// Where the rabbit stands on a marker: it rises from the centre, about 60 pixels tall.
cv::Rect modelBox(const Marker& marker) {
    return cv::Rect(marker.center.x - 30, marker.center.y - 75, 60, 90);
}

class ViewerOnDemoClip : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        ASSERT_TRUE(writeDemoClip(kFrames, video(), truth()));
        cv::imwrite(picture(), stripedPicture());
        for (const cv::Mat& frame : readVideo(video())) {
            frames_.push_back(expectFrame(frame, DetectionMode::Contour));
            robustFrames_.push_back(expectFrame(frame, DetectionMode::Robust));
        }
        ASSERT_EQ(frames_.size(), size_t{kFrames});
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::string video() { return dir_->file("clip.avi"); }
    static std::string truth() { return dir_->file("truth.txt"); }
    static std::string picture() { return dir_->file("picture.png"); }

    // Starts the viewer, waits until it has printed the last frame's lines three times, grabs the
    // window and ends the viewer with Escape.
    static cv::Mat runToTheEnd(const std::vector<std::string>& arguments, std::string& output,
                               const std::vector<ExpectedFrame>& frames = frames_) {
        ViewerProcess viewer(arguments, kWorkDir);
        const unsigned long window = viewer.waitForWindow();
        const size_t linesPerLastPass = frames.back().centreLines.size();
        size_t wanted = 0;
        for (const auto& frame : frames) wanted += frame.centreLines.size();
        viewer.waitForLines(wanted + 3 * linesPerLastPass);
        const cv::Mat shot = viewer.screenshot(window);
        viewer.pressKey(window, "Escape");
        EXPECT_EQ(viewer.waitForExit(), 0);
        output = viewer.output();
        return shot;
    }

    static inline std::unique_ptr<TempDir> dir_;
    static inline std::vector<ExpectedFrame> frames_;
    static inline std::vector<ExpectedFrame> robustFrames_;
};

// Compares the window with the expected image outside the model boxes, and checks that the
// models changed the picture inside them.
void expectScreen(const cv::Mat& shot, const cv::Mat& expected, const ExpectedFrame& frame) {
    ASSERT_EQ(shot.size(), expected.size());
    cv::Mat outsideModels(shot.size(), CV_8UC1, cv::Scalar(255));
    for (const Marker& marker : frame.markers) {
        if (marker.id == -1) continue;
        const cv::Rect box = modelBox(marker) & cv::Rect(cv::Point(0, 0), shot.size());
        outsideModels(box).setTo(0);
        cv::Mat changed;
        cv::absdiff(shot(box), expected(box), changed);
        cv::cvtColor(changed, changed, cv::COLOR_BGR2GRAY);
        EXPECT_GT(cv::countNonZero(changed > 30), 300) << "no model drawn at " << marker.center;
    }
    cv::Mat difference;
    cv::absdiff(shot, expected, difference);
    difference.setTo(cv::Scalar::all(0), outsideModels == 0);
    EXPECT_LE(cv::norm(difference, cv::NORM_INF), 2);
}

// One pass per frame while the clip lasts, then the last frame's lines again and again.
void expectLinesPassByPass(const std::vector<std::string>& printed,
                           const std::vector<ExpectedFrame>& frames) {
    size_t line = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        for (const std::string& expected : frames[i].centreLines) {
            ASSERT_LT(line, printed.size());
            EXPECT_EQ(printed[line++], expected) << "frame " << i;
        }
    }
    ASSERT_GT(printed.size(), line);
    const auto& last = frames.back().centreLines;
    for (size_t k = 0; line < printed.size(); ++line, ++k)
        EXPECT_EQ(printed[line], last[k % last.size()]);
}

}  // namespace

TEST_F(ViewerOnDemoClip, PrintsEachRecognisedCentreAndKeepsTheLastFrame) {
    std::string output;
    const cv::Mat shot = runToTheEnd({video(), picture()}, output);
    const std::vector<std::string> printed = lines(output);
    ASSERT_NO_FATAL_FAILURE(expectLinesPassByPass(printed, frames_));

    // The printed centres are where the markers really are.
    const auto trueCentres = readTruth(truth());
    ASSERT_EQ(trueCentres.size(), size_t{kFrames});
    int recognised = 0;
    for (int i = 0; i < kFrames; ++i) {
        for (const Marker& marker : frames_[i].markers) {
            if (marker.id == -1) continue;
            const auto centre = trueCentres[i].find(marker.id);
            ASSERT_NE(centre, trueCentres[i].end()) << "frame " << i << ": id " << marker.id;
            EXPECT_LE(cv::norm(cv::Point2d(marker.center) - centre->second), 2.0);
            ++recognised;
        }
    }
    EXPECT_GE(recognised, 3 * kFrames) << "most markers of the clip are recognised";

    cv::Mat composite;
    pastePictureOverMarkers(frames_.back().resized, stripedPicture(), frames_.back().markers,
                            frames_.back().canonicalMarkers, composite);
    expectScreen(shot, composite, frames_.back());
    cv::Mat pasted;
    cv::absdiff(composite, frames_.back().resized, pasted);
    cv::cvtColor(pasted, pasted, cv::COLOR_BGR2GRAY);
    EXPECT_GT(cv::countNonZero(pasted), 4 * 2000) << "the picture covers the markers";
}

// With --robust the models and the picture follow the robust readings, placed as always.
TEST_F(ViewerOnDemoClip, RobustModeDrawsFromTheRobustReadings) {
    std::string output;
    const cv::Mat shot = runToTheEnd({"--robust", video(), picture()}, output, robustFrames_);
    ASSERT_NO_FATAL_FAILURE(expectLinesPassByPass(lines(output), robustFrames_));
    const ExpectedFrame& last = robustFrames_.back();
    EXPECT_EQ(last.centreLines.size(), 4u) << "every marker of the last frame is read";
    cv::Mat composite;
    pastePictureOverMarkers(last.resized, stripedPicture(), last.markers, last.canonicalMarkers,
                            composite);
    expectScreen(shot, composite, last);
}

TEST_F(ViewerOnDemoClip, MissingPictureIsReportedAndLeavesModelsWithoutOverlay) {
    const std::string missing = dir_->file("no-such-picture.png");
    std::string output;
    const cv::Mat shot = runToTheEnd({video(), missing}, output);
    const std::vector<std::string> printed = lines(output);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.front(), "Error: can't read picture: " + missing);
    EXPECT_EQ(printed[1], frames_.front().centreLines.front());
    expectScreen(shot, frames_.back().resized, frames_.back());
}

TEST_F(ViewerOnDemoClip, LinesReachAPipeAsTheyArePrinted) {
    const std::string command =
        "cd '" + kWorkDir + "' && exec '" + VIEWER_PATH + "' '" + video() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // A fully buffered stream would arrive in blocks of several kilobytes that cut lines.
    pollfd ready{fileno(pipe), POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, static_cast<int>(kPatienceSeconds * 1000)), 1) << "no output";
    char chunk[8192];
    const ssize_t received = read(fileno(pipe), chunk, sizeof chunk);
    pclose(pipe);  // the viewer ends on its next line, with nobody left to read it
    ASSERT_GT(received, 0);
    EXPECT_LT(received, 4096);
    EXPECT_EQ(chunk[received - 1], '\n');
    EXPECT_EQ(std::string(chunk, received).rfind("markerCenter: ", 0), 0u);
}
