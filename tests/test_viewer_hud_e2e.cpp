// The viewer's heads-up display (--hud) driven under Xvfb: the markers' outlines in what it
// records, and its keys: a snapshot that never overwrites a file, a pause that reads and
// prints nothing until it ends, q to quit; none of them without --hud.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "frame_detection.h"
#include "support/test_video.h"
#include "support/viewer_process.h"

using namespace arv::detail;

namespace {

const std::string kWorkDir = RUNTIME_DATA_DIR;
constexpr int kFrames = 8;
// How far from a corner its outline may be found: the line's width and Motion JPEG's blur.
constexpr int kCornerReach = 3;
// The status texts' corner of the window, which changes from pass to pass.
const cv::Rect kStatusArea(0, 0, 120, 48);

// The outline's yellow as Motion JPEG gives it back: red and green high, blue low. No marker's
// black and white and none of the demo clip's muted background come near it.
cv::Mat outlinePixels(const cv::Mat& bgr) {
    cv::Mat channels[3];
    cv::split(bgr, channels);
    return (channels[2] > 150) & (channels[1] > 150) & (channels[0] < 110);
}

// The axes' red, green and blue as Motion JPEG gives them back: one channel high, the others low.
cv::Mat axisPixels(const cv::Mat& bgr, int channel) {
    cv::Mat channels[3];
    cv::split(bgr, channels);
    return (channels[channel] > 150) & (channels[(channel + 1) % 3] < 90) &
           (channels[(channel + 2) % 3] < 90);
}

// The markers the viewer finds in a frame of the clip, in the 640x360 frame that fills its
// window.
std::vector<Marker> markersOf(const cv::Mat& frame) {
    cv::Mat resized;
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonical;
    findMarkersInFrame(frame, resized, markers, canonical);
    return markers;
}

// Outline pixels that the recording with --hud has and the one without has not, near each corner
// of each marker found in the frame, corner by corner. (A model can show the outline's colour
// too: the rabbit's fur comes near it where the light falls on it.)
std::vector<int> outlineAtCorners(const cv::Mat& withHud, const cv::Mat& plain,
                                  const cv::Mat& frame) {
    const cv::Mat outline = outlinePixels(withHud) & ~outlinePixels(plain);
    std::vector<int> counts;
    for (const Marker& marker : markersOf(frame))
        for (const cv::Point& corner : marker.corners) {
            const cv::Rect box = cv::Rect(corner - cv::Point(kCornerReach, kCornerReach),
                                          cv::Size(2 * kCornerReach + 1, 2 * kCornerReach + 1)) &
                                 cv::Rect(cv::Point(0, 0), outline.size());
            counts.push_back(cv::countNonZero(outline(box)));
        }
    return counts;
}

std::string linesBesideMarkerCentres(const std::string& output) {
    std::string rest;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("markerCenter: ", 0) != 0) rest += line + "\n";
    return rest;
}

cv::Mat outsideStatus(const cv::Mat& shot) {
    cv::Mat rest = shot.clone();
    rest(kStatusArea & cv::Rect(cv::Point(0, 0), rest.size())).setTo(0);
    return rest;
}

size_t lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

class ViewerHud : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        ASSERT_TRUE(writeDemoClip(kFrames, clip(), dir_->file("clip.txt")));
    }
    static void TearDownTestSuite() { dir_.reset(); }
    static std::string clip() { return dir_->file("clip.avi"); }
    // The clip as the viewer records it with these options.
    static std::vector<cv::Mat> recordClip(std::vector<std::string> options) {
        const TempPath recording(".avi");
        options.insert(options.end(), {"--record", recording.str(), clip()});
        ViewerProcess viewer(options, kWorkDir);
        EXPECT_EQ(viewer.waitForExit(), 0);
        return readVideo(recording.str());
    }

    static inline std::unique_ptr<TempDir> dir_;
};

}  // namespace

// Every recorded frame has an outline through each corner of each marker, which the recording
// without --hud has not.
TEST_F(ViewerHud, RecordedFramesOutlineEveryMarkerAtItsCorners) {
    const std::vector<cv::Mat> frames = readVideo(clip());
    const std::vector<cv::Mat> withHud = recordClip({"--hud"}), plain = recordClip({});
    ASSERT_EQ(withHud.size(), frames.size());
    ASSERT_EQ(plain.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const std::vector<int> counts = outlineAtCorners(withHud[i], plain[i], frames[i]);
        ASSERT_GE(counts.size(), 16u);
        for (size_t k = 0; k < counts.size(); ++k) EXPECT_GE(counts[k], 3) << "corner " << k;
    }
}

// With --pose, every recognised marker gets its axes, red, green and blue from its centre, where
// the same recording without --hud has none of those colours.
TEST_F(ViewerHud, RecordedFramesShowEachMarkersAxesWithPoses) {
    const std::vector<cv::Mat> frames = readVideo(clip());
    const std::vector<cv::Mat> plain = recordClip({"--pose"});
    const std::vector<cv::Mat> hud = recordClip({"--pose", "--hud"});
    ASSERT_EQ(plain.size(), frames.size());
    ASSERT_EQ(hud.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const std::vector<Marker> markers = markersOf(frames[i]);
        ASSERT_GE(markers.size(), 4u);
        int added[3] = {0, 0, 0};
        for (const Marker& marker : markers) {
            if (marker.id == -1) continue;  // a square whose code is not read has no pose
            // An axis is one marker side long, whichever way it points.
            const cv::Rect box = cv::boundingRect(marker.corners);
            const cv::Rect reach =
                cv::Rect(marker.center - cv::Point(box.width, box.height), box.size() * 2) &
                cv::Rect(cv::Point(0, 0), hud[i].size());
            int markerAdded = 0;
            for (int channel = 0; channel < 3; ++channel) {
                const int more = cv::countNonZero(axisPixels(hud[i](reach), channel)) -
                                 cv::countNonZero(axisPixels(plain[i](reach), channel));
                added[channel] += more;
                markerAdded += more;
            }
            // Seen end on, an axis is a few pixels; the three together are never fewer than this.
            EXPECT_GE(markerAdded, 50) << "marker " << marker.id;
        }
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_GE(added[channel], 50) << "channel " << channel << " (blue, green, red)";
    }
}

// s saves the window into the first free snapshot name, leaving the file already there; space
// keeps the window as it was, reading and printing nothing, until space again; q ends it.
TEST_F(ViewerHud, KeysSaveASnapshotPauseAndQuit) {
    const TempDir work;
    std::ofstream(work.file("arviewer-snapshot-1.png")) << "kept";
    ViewerProcess viewer({"--hud", clip()}, work.str());
    const unsigned long window = viewer.waitForWindow();
    // The clip's frames and three passes of its last, which stays: each pass draws the same.
    viewer.waitForLines(4 * (kFrames + 3));

    viewer.pressKey(window, "s");
    viewer.waitForOutput("Saved arviewer-snapshot-2.png\n");
    const cv::Mat snapshot = cv::imread(work.file("arviewer-snapshot-2.png"));
    EXPECT_EQ(snapshot.size(), viewer.windowSize(window));
    std::ifstream kept(work.file("arviewer-snapshot-1.png"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");

    const cv::Mat playing = viewer.screenshot(window);
    ASSERT_GT(cv::countNonZero(outlinePixels(playing)), 200) << "outlines on the markers";
    viewer.pressKey(window, "space");
    // Hundreds of passes each: the pause has begun by the end of the first.
    ASSERT_TRUE(viewer.keepsRunning());
    const std::string paused = viewer.output();
    const cv::Mat pausedShot = viewer.screenshot(window);
    ASSERT_TRUE(viewer.keepsRunning());
    EXPECT_EQ(lineCount(viewer.output()), lineCount(paused)) << "nothing printed while paused";
    EXPECT_EQ(cv::norm(outsideStatus(pausedShot), outsideStatus(playing), cv::NORM_INF), 0)
        << "the frame, its models and their outlines stay";
    EXPECT_EQ(
        cv::norm(outsideStatus(viewer.screenshot(window)), outsideStatus(pausedShot), cv::NORM_INF),
        0);

    viewer.pressKey(window, "space");
    viewer.waitForLines(lineCount(paused) + 4 * kFrames);
    viewer.pressKey(window, "q");
    EXPECT_EQ(viewer.waitForExit(), 0);
    EXPECT_EQ(linesBesideMarkerCentres(viewer.output()), "Saved arviewer-snapshot-2.png\n");
}

// Without --hud the display's keys do nothing: no file, no pause, no other line; Escape ends.
TEST_F(ViewerHud, WithoutItTheKeysAreIgnored) {
    const TempDir work;
    ViewerProcess viewer({"--loop", clip()}, work.str());
    const unsigned long window = viewer.waitForWindow();
    viewer.waitForLines(4 * kFrames);
    for (const char* key : {"s", "space", "q"}) {
        viewer.pressKey(window, key);
        ASSERT_TRUE(viewer.keepsRunning()) << key;
    }
    const size_t before = lineCount(viewer.output());
    viewer.waitForLines(before + 4 * kFrames);
    viewer.pressKey(window, "Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    EXPECT_EQ(linesBesideMarkerCentres(viewer.output()), "");
    EXPECT_TRUE(std::filesystem::is_empty(work.str()));
}
