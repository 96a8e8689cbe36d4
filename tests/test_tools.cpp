// The command-line tools run as a user runs them: built binaries on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bit_grid.h"
#include "camera_model.h"
#include "support/printed_scenes.h"
#include "support/test_video.h"
#include "support/tool_run.h"

using namespace arv;
using namespace arv::detail;

namespace {

namespace fs = std::filesystem;

const std::string kArscan = ARSCAN_PATH;
const std::string kArmarker = ARMARKER_PATH;

struct ScannedMarker {
    // -1 for a square whose code was not read, which arscan lists only with --all.
    int id;
    // In whole pixels of the scanned frame, not of the source: a 1280-wide page is scanned at half
    // size.
    cv::Point center;
    std::vector<cv::Point> corners;
};

struct ScannedFrame {
    int frame;
    std::string source;
    double time;  // -1 where the line has none
    std::vector<ScannedMarker> markers;
};

// Picks out each [x,y] pair and skips whatever lies between, so "[10,20],[-3,4]" gives two points
// and an empty text none. It checks no format; parseScan has matched the text before passing it
// on.
std::vector<cv::Point> parsePoints(const std::string& text) {
    static const std::regex kPoint(R"(\[(-?\d+),(-?\d+)\])");
    std::vector<cv::Point> points;
    for (std::sregex_iterator it(text.begin(), text.end(), kPoint), end; it != end; ++it) {
        points.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    }
    return points;
}

// arscan's standard output, one object per line. Anything out of that format, down to a stray
// comma, fails the calling test.
std::vector<ScannedFrame> parseScan(const std::string& out) {
    // Groups: 1 is the id, 2 and 3 the centre, 4 the text of the corner list. That list may be
    // empty or of any length here; the tests check for four corners themselves.
    static const std::string kMarkerPattern =
        R"(\{"id":(-?\d+),"center":\[(-?\d+),(-?\d+)\],)"
        R"("corners":\[((?:\[-?\d+,-?\d+\](?:,\[-?\d+,-?\d+\])*)?)\]\})";
    static const std::regex kMarker(kMarkerPattern);
    // Either nothing, or one marker followed by markers that each bring their own comma. A
    // leading, trailing or doubled comma therefore fails. Its groups are of no use, since a
    // repeated group keeps only its last match; kMarker collects the values instead.
    static const std::regex kMarkerList("(?:" + kMarkerPattern + "(?:," + kMarkerPattern + ")*)?");
    // The raw string needs its own delimiter because the pattern contains a closing bracket
    // followed by a quote, which would end a plain one. Time is optional, and the marker list is
    // taken whole, to be checked against kMarkerList.
    static const std::regex kFrame(
        R"re(\{"frame":(\d+),"source":"([^"]*)"(?:,"time":([0-9.]+))?,"markers":\[(.*)\]\})re");
    std::vector<ScannedFrame> frames;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch frameMatch;
        // A bad line fails the test but parsing goes on, so the other lines are still reported on.
        if (!std::regex_match(line, frameMatch, kFrame)) {
            ADD_FAILURE() << "not a frame: " << line;
            continue;
        }
        // A named copy, because the regex iterators below point into the string and would dangle
        // on a temporary.
        const std::string list = frameMatch[4];
        EXPECT_TRUE(std::regex_match(list, kMarkerList)) << "not a marker list: " << line;
        // A missing time becomes -1 and not 0, which is the time of a video's first frame.
        ScannedFrame frame{std::stoi(frameMatch[1]),
                           frameMatch[2],
                           frameMatch[3].matched ? std::stod(frameMatch[3]) : -1.0,
                           {}};
        for (std::sregex_iterator it(list.begin(), list.end(), kMarker), end; it != end; ++it) {
            const std::smatch& m = *it;
            frame.markers.push_back(
                {std::stoi(m[1]), cv::Point(std::stoi(m[2]), std::stoi(m[3])), parsePoints(m[4])});
        }
        frames.push_back(frame);
    }
    return frames;
}

// The whole-pixel centre is widened to doubles, so the sub-pixel reference is not rounded.
double distance(cv::Point a, cv::Point2d b) { return cv::norm(cv::Point2d(a) - b); }

// One clip serves every video test: writing it is the slow step.
class ArscanOnDemoVideo : public testing::Test {
  protected:
    static constexpr int kFrames = 30;

    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        // dir_ must be set first, since video() and truth() go through it. The result is only
        // stored here and checked in SetUp, where a fatal failure keeps each test body from
        // running without a clip.
        clipWritten_ = writeDemoClip(kFrames, video(), truth());
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override { ASSERT_TRUE(clipWritten_) << "make_demo_video failed"; }

    static std::string video() { return dir_->file("clip.avi"); }
    static std::string truth() { return dir_->file("truth.txt"); }

  private:
    // A pointer, so that the directory is made when this suite starts and not during static
    // initialisation.
    static inline std::unique_ptr<TempDir> dir_;
    static inline bool clipWritten_ = false;
};

TEST_F(ArscanOnDemoVideo, FindsEveryTrueMarkerAtItsCentreAndNothingElse) {
    const auto truthFrames = readTruth(truth());
    ASSERT_EQ(truthFrames.size(), size_t{kFrames});
    const ToolResult scan = runTool(kArscan, {video()});
    ASSERT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(scan.err, "") << "progress is for terminals only";
    const auto frames = parseScan(scan.out);
    // Fatal, because the loop below indexes both lists up to kFrames.
    ASSERT_EQ(frames.size(), size_t{kFrames});

    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(frames[i].frame, i);
        EXPECT_EQ(frames[i].source, video());
        // Frame 15, for example, must read 0.5 s; the tolerance leaves room for rounding in the
        // printed digits.
        EXPECT_NEAR(frames[i].time, i / 30.0, 1e-4) << "the clip runs at 30 frames a second";
        // Counts by id, so that a marker reported twice in one frame fails as well as one that is
        // missed.
        std::map<int, int> timesSeen;
        for (const ScannedMarker& marker : frames[i].markers) {
            ++timesSeen[marker.id];
            EXPECT_EQ(marker.corners.size(), 4u);
            const auto truthMarker = truthFrames[i].find(marker.id);
            if (truthMarker == truthFrames[i].end()) {
                ADD_FAILURE() << "marker " << marker.id << " is not in the picture";
            } else {
                EXPECT_LE(distance(marker.center, truthMarker->second), 2.0)
                    << "marker " << marker.id;
            }
        }
        // The other direction: a true marker that was never reported has no entry, and the lookup
        // makes one with count 0, which fails.
        for (const auto& [id, centre] : truthFrames[i]) {
            EXPECT_EQ(timesSeen[id], 1) << "marker " << id;
        }
    }
}

TEST_F(ArscanOnDemoVideo, AllAddsOnlyUnreadSquares) {
    const auto read = parseScan(runTool(kArscan, {video()}).out);
    const ToolResult scanAll = runTool(kArscan, {"--all", video()});
    ASSERT_EQ(scanAll.status, 0) << scanAll.err;
    const auto all = parseScan(scanAll.out);
    ASSERT_EQ(all.size(), read.size());

    int unread = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(all[i].frame, read[i].frame);
        // Keeps the order of the --all list. With the unread squares taken out, it must equal the
        // plain scan marker by marker, including order, centres and corners.
        std::vector<ScannedMarker> withIds;
        for (const ScannedMarker& marker : all[i].markers) {
            EXPECT_EQ(marker.corners.size(), 4u);
            if (marker.id == -1) {
                ++unread;
            } else {
                withIds.push_back(marker);
            }
        }
        // Fatal, because the next loop uses one index for both lists.
        ASSERT_EQ(withIds.size(), read[i].markers.size());
        for (size_t k = 0; k < withIds.size(); ++k) {
            EXPECT_EQ(withIds[k].id, read[i].markers[k].id);
            EXPECT_EQ(withIds[k].center, read[i].markers[k].center);
            EXPECT_EQ(withIds[k].corners, read[i].markers[k].corners);
        }
    }
    EXPECT_GT(unread, 0) << "the outer edge of each marker's paper is a square with no code";
}

// With --robust every line is JSON with sub-pixel corners from each marker's printed top-left
// corner, which the clip's ground truth lists in the same order.
TEST_F(ArscanOnDemoVideo, RobustGivesEveryTrueMarkerWithSubPixelCornersInPrintedOrder) {
    const auto truthFrames = readTruthCorners(truth());
    const ToolResult scan = runTool(kArscan, {"--robust", video()});
    ASSERT_EQ(scan.status, 0) << scan.err;
    std::istringstream lines(scan.out);
    int frameNumber = 0;
    // The number advances once for each line read, so after the loop it is the line count, which
    // the last check compares with the clip's length.
    for (std::string line; std::getline(lines, line); ++frameNumber) {
        SCOPED_TRACE(line);
        // The ordered type keeps keys as they were written, which lets the key check below cover
        // their order. The plain json type would sort them by name.
        const nlohmann::ordered_json frame = nlohmann::ordered_json::parse(line);
        EXPECT_EQ(frame["frame"], frameNumber);
        EXPECT_EQ(frame["source"], video());
        std::map<int, int> timesSeen;
        for (const auto& marker : frame["markers"]) {
            std::vector<std::string> keys;
            for (const auto& item : marker.items()) keys.push_back(item.key());
            EXPECT_EQ(keys, (std::vector<std::string>{"id", "center", "corners", "rotation",
                                                      "symmetric", "erased"}));
            const int id = marker["id"];
            ++timesSeen[id];
            const auto truthMarker = truthFrames[frameNumber].find(id);
            // Fatal, since the corner checks dereference the iterator.
            ASSERT_NE(truthMarker, truthFrames[frameNumber].end()) << "marker " << id;
            cv::Point2d sum;
            for (int k = 0; k < 4; ++k) {
                const cv::Point2d corner(marker["corners"][k][0], marker["corners"][k][1]);
                // Corner k is compared with true corner k and no other. A list that starts at a
                // different corner fails, even if its four points are right.
                EXPECT_LE(cv::norm(corner - truthMarker->second[k]), 0.5) << "corner " << k;
                sum += corner;
            }
            const cv::Point2d centre(marker["center"][0], marker["center"][1]);
            // The centre must be the mean of the four corners; the small allowance is for rounding
            // in the printed decimals.
            EXPECT_LE(cv::norm(centre - sum / 4.0), 0.002);
            EXPECT_GE(marker["rotation"], 0);
            EXPECT_LE(marker["rotation"], 3);
            EXPECT_EQ(marker["symmetric"], false) << "the clip's codes read one way only";
        }
        for (const auto& [id, corners] : truthFrames[frameNumber]) {
            EXPECT_EQ(timesSeen[id], 1) << "marker " << id;
        }
    }
    EXPECT_EQ(frameNumber, kFrames);
}

// A printed marker of the given side pasted onto a white 1280x720 page, its centre at centre.
void writeMarkerOnPage(int id, int side, cv::Point centre, const std::string& path) {
    const TempDir dir;
    const std::string markerPath = dir.file("marker.png");
    // A fatal assertion in a helper only returns from the helper, so callers wrap this function in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(runTool(kArmarker,
                      {"--side", std::to_string(side), "--out", markerPath, std::to_string(id)})
                  .status,
              0);
    const cv::Mat marker = cv::imread(markerPath, cv::IMREAD_GRAYSCALE);
    ASSERT_EQ(marker.size(), cv::Size(side, side));
    cv::Mat page(720, 1280, CV_8UC1, cv::Scalar(255));
    // The top-left corner is the centre less half the side: side 300 at (300,250) covers the page
    // from (150,100). The whole square must lie on the page, or taking the region throws.
    marker.copyTo(page(cv::Rect(centre - cv::Point(side / 2, side / 2), marker.size())));
    ASSERT_TRUE(cv::imwrite(path, page));
}

TEST(ArscanOnImages, NumbersImagesAsFramesInArgumentOrder) {
    const TempDir dir;
    const struct {
        int id;
        cv::Point centre;  // on the 1280-wide page, twice its place in the scanned frame
    } printed[] = {{433, {300, 250}}, {77, {900, 450}}};
    std::vector<std::string> inputs;
    for (const auto& marker : printed) {
        inputs.push_back(dir.file("marker" + std::to_string(marker.id) + ".png"));
        ASSERT_NO_FATAL_FAILURE(writeMarkerOnPage(marker.id, 300, marker.centre, inputs.back()));
    }
    // Round, lettered and ruled shapes, but no square.
    cv::Mat noMarkers(720, 1280, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::circle(noMarkers, {400, 360}, 150, cv::Scalar(0, 0, 0), cv::FILLED);
    cv::line(noMarkers, {700, 100}, {1200, 600}, cv::Scalar(0, 0, 0), 20);
    cv::putText(noMarkers, "no markers", {650, 650}, cv::FONT_HERSHEY_SIMPLEX, 3,
                cv::Scalar(40, 40, 40), 8);
    inputs.push_back(dir.file("plain.png"));
    ASSERT_TRUE(cv::imwrite(inputs.back(), noMarkers));

    const ToolResult scan = runTool(kArscan, inputs);
    ASSERT_EQ(scan.status, 0) << scan.err;
    const auto frames = parseScan(scan.out);
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i].source, inputs[i]);
        EXPECT_EQ(frames[i].time, -1.0) << "a picture has no time";
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(frames[i].frame, i);
        ASSERT_EQ(frames[i].markers.size(), 1u) << "frame " << i;
        EXPECT_EQ(frames[i].markers[0].id, printed[i].id);
        // The page is scanned at half size, so the centre (900,450) is expected near (450,225).
        EXPECT_LE(distance(frames[i].markers[0].center, cv::Point2d(printed[i].centre) / 2), 2.0);
    }
    // With no markers the last line holds a single opening brace, so the last brace in the output
    // is where that line starts. The exact text shows that no time is written and that the list is
    // empty but present.
    EXPECT_EQ(scan.out.substr(scan.out.rfind('{')),
              "{\"frame\":2,\"source\":\"" + inputs[2] + "\",\"markers\":[]}\n");
}

// A mirrored source (a selfie camera, a flipped video) shows each marker as another valid code,
// which nothing in the image can tell from a real one: without --mirror that code is reported,
// with it the printed id, where the marker lies in the frame flipped back; in either mode.
TEST(ArscanOnImages, MirrorFlipsEachFrameBeforeItIsRead) {
    const TempDir dir;
    ASSERT_NO_FATAL_FAILURE(writeMarkerOnPage(433, 300, {400, 300}, dir.file("page.png")));
    cv::Mat mirrored;
    // Flip code 1 swaps left and right, as a mirror does.
    cv::flip(cv::imread(dir.file("page.png")), mirrored, 1);
    ASSERT_TRUE(cv::imwrite(dir.file("mirrored.png"), mirrored));
    // Left to right is top to bottom and a half turn: the code's rows in reverse order, each
    // still a valid row.
    cv::Mat shownCode;
    // Flip code 0 reverses the order of the rows. The id of this grid is the one a scan without
    // --mirror has to report.
    cv::flip(bitGridForIdentifier(433), shownCode, 0);
    ASSERT_EQ(bitGridDistance(shownCode), 0) << "a mirrored code is a valid code";
    const int shownId = bitGridIdentifier(shownCode);
    const struct {
        std::vector<std::string> options;
        int id;
    } cases[] = {
        {{"--robust"}, shownId},
        {{"--robust", "--mirror"}, 433},
        {{"--mirror"}, 433},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> arguments = c.options;
        arguments.push_back(dir.file("mirrored.png"));
        const ToolResult scan = runTool(kArscan, arguments);
        ASSERT_EQ(scan.status, 0) << scan.err;
        // One picture gives one line, so the whole output parses as a single object in either
        // mode.
        const auto frame = nlohmann::json::parse(scan.out);
        ASSERT_EQ(frame["markers"].size(), 1u) << scan.out;
        EXPECT_EQ(frame["markers"][0]["id"], c.id);
        const cv::Point2d centre(frame["markers"][0]["center"][0],
                                 frame["markers"][0]["center"][1]);
        // The page's 1280 by 720 pixels scaled to 640 wide, pixel centres at whole numbers.
        const cv::Point2d where =
            c.id == 433 ? cv::Point2d(199.75, 149.75) : cv::Point2d(439.25, 149.75);
        // The marker covers columns 250 to 549 of the page, with the middle at 399.5, and half of
        // that is 199.75. Seen mirrored in a 640-wide frame it is 639 - 199.75 = 439.25. Rows 150
        // to 449 have their middle at 299.5, hence 149.75 in both cases.
        EXPECT_LE(cv::norm(centre - where), 1.0) << scan.out;
    }
}

// An input that cannot be read is reported and skipped; the rest are scanned, and the status
// says something failed. A file is a file whatever its name: cameras come from --camera only.
TEST(ArscanOnImages, ScansPastInputsItCannotReadAndTakesNumbersForFileNames) {
    const TempDir dir;
    ASSERT_NO_FATAL_FAILURE(writeMarkerOnPage(433, 300, {640, 360}, dir.file("123.png")));
    // OpenCV picks the format to write by the extension, so the page is saved as .png first and
    // then renamed to a bare number.
    fs::rename(dir.file("123.png"), dir.file("123"));
    ASSERT_NO_FATAL_FAILURE(writeMarkerOnPage(77, 300, {640, 360}, dir.file("b.png")));
    const std::string missing = dir.file("missing.png");
    const fs::path before = fs::current_path();
    // The tool inherits the working directory, which lets "123" be passed as a bare word that
    // could also be read as a camera number. The old directory is restored before any check runs.
    fs::current_path(dir.str());
    const ToolResult scan = runTool(kArscan, {"123", missing, "b.png"});
    fs::current_path(before);
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(lineCount(scan.err), 1) << scan.err;
    EXPECT_NE(scan.err.find(missing), std::string::npos) << scan.err;
    const auto frames = parseScan(scan.out);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].source, "123");
    ASSERT_EQ(frames[0].markers.size(), 1u);
    EXPECT_EQ(frames[0].markers[0].id, 433);
    // The skipped input takes no frame number: b.png is the third argument but frame 1.
    EXPECT_EQ(frames[1].frame, 1);
    EXPECT_EQ(frames[1].source, "b.png");
    ASSERT_EQ(frames[1].markers.size(), 1u);
    EXPECT_EQ(frames[1].markers[0].id, 77);
}

// With --pose every marker carries the pose of its frame in the camera's, in the unit of
// --marker-side: a marker rendered through a known camera reads back its true pose.
TEST(ArscanPose, GivesEachMarkersPoseThroughTheCameraFile) {
    const TempDir dir;
    // With pixel centres at whole numbers, (639.5, 359.5) is the middle of a 1280 by 720 picture.
    const CameraModel camera = pinholeCamera(1400, 1400, 639.5, 359.5, {1280, 720});
    ASSERT_TRUE(writeCameraFile(dir.file("camera.yml"), camera, 0.0));
    cv::Matx33d R;
    cv::Rodrigues(cv::Vec3d(2.6, 0.4, -0.3), R);
    const cv::Vec3d t(0.6, -0.3, 7.0);  // marker sides
    cv::Mat page = texturedBackground(5, 128.0, camera.imageSize);
    // The marker is rendered with side 1, so t counts in marker sides. The scan is told a side of
    // 40 and must return 40 times t, that is (24, -12, 280).
    pasteOnBorder(page, printedMarker(77), projectedMarkerCorners(R, t, 1.0, camera));
    ASSERT_TRUE(cv::imwrite(dir.file("marker.png"), photograph(page)));

    const ToolResult scan = runTool(kArscan, {"--pose", "--camera-file", dir.file("camera.yml"),
                                              "--marker-side", "40", dir.file("marker.png")});
    ASSERT_EQ(scan.status, 0) << scan.err;
    const auto frame = nlohmann::ordered_json::parse(scan.out);
    ASSERT_EQ(frame["markers"].size(), 1u) << scan.out;
    const auto& marker = frame["markers"][0];
    EXPECT_EQ(marker["id"], 77);
    EXPECT_TRUE(marker.contains("rotation")) << "--pose implies --robust";
    const auto& pose = marker["pose"];
    const cv::Vec3d rvec(pose["rvec"][0], pose["rvec"][1], pose["rvec"][2]);
    const cv::Vec3d tvec(pose["tvec"][0], pose["tvec"][1], pose["tvec"][2]);
    cv::Matx33d found;
    cv::Rodrigues(rvec, found);
    cv::Vec3d between;
    // The transpose of a rotation is its inverse, so this product is the turn left between the
    // found and the true pose, and the length of its vector is the angle in radians. Comparing the
    // two vectors directly would be misleading, as near a half turn almost equal rotations can
    // have opposite ones.
    cv::Rodrigues(found.t() * R, between);
    EXPECT_LE(cv::norm(between) * 180.0 / CV_PI, 0.3);
    // Half a percent of the distance: about 1.4 for a marker some 281 units away.
    EXPECT_LE(cv::norm(tvec - 40.0 * t), 0.005 * cv::norm(40.0 * t)) << tvec;
    EXPECT_LE(pose["error"].get<double>(), 0.2);
}

TEST(ArscanPose, RefusesBadCameraFilesAndSidesInOneLine) {
    const TempDir dir;
    std::ofstream(dir.file("notes.yml")) << "plain text, not a camera\n";
    const std::vector<std::string> cases[] = {
        {"--camera-file", dir.file("missing.yml")},
        {"--camera-file", dir.file("notes.yml")},
        {"--marker-side", "0"},
        {"--marker-side", "-1"},
        {"--marker-side", "x"},
    };
    std::vector<ToolCall> calls;
    for (const auto& words : cases) {
        calls.push_back({kArscan, {"--pose"}});
        calls.back().arguments.insert(calls.back().arguments.end(), words.begin(), words.end());
        // This picture is never created. Status 2 and a single line about the option show that the
        // refusal comes before the input is tried, as an unreadable input gives status 1.
        calls.back().arguments.push_back(dir.file("any.png"));
    }
    const std::vector<ToolResult> scans = runTools(calls);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<std::string>& words = cases[i];
        const ToolResult& scan = scans[i];
        SCOPED_TRACE(testing::PrintToString(words));
        EXPECT_EQ(scan.status, 2);
        EXPECT_EQ(scan.out, "");
        EXPECT_EQ(lineCount(scan.err), 1) << scan.err;
        // A bad side must be reported by the option's name, a bad camera file by its path, which
        // is the second word.
        EXPECT_NE(scan.err.find(words[words[0] == "--marker-side" ? 0 : 1]), std::string::npos)
            << scan.err;
    }
}

TEST(ArscanPose, WarnsOnceAnInputWhoseFramesAreOfAnotherAspectRatioThanTheCameraFile) {
    const TempDir dir;
    const CameraModel camera = pinholeCamera(1000, 1000, 639.5, 359.5, {1280, 720});
    ASSERT_TRUE(writeCameraFile(dir.file("camera.yml"), camera, 0.0));
    writeVideo(dir.file("four-by-three.avi"), numberedFrames(3, {640, 480}));
    // 640x360 has the camera's 16:9 shape at half its size and must pass without a warning; the
    // 640x480 clip is 4:3 and must not.
    ASSERT_TRUE(cv::imwrite(dir.file("wide.png"), numberedFrames(1, {640, 360})[0]));
    const std::vector<std::string> inputs = {"--camera-file", dir.file("camera.yml"),
                                             dir.file("four-by-three.avi"), dir.file("wide.png")};
    std::vector<std::string> withPoses = inputs;
    withPoses.insert(withPoses.begin(), "--pose");
    const std::vector<ToolResult> scans = runTools({{kArscan, withPoses}, {kArscan, inputs}});
    const ToolResult& posed = scans[0];
    ASSERT_EQ(posed.status, 0) << posed.err;
    // Three video frames and one picture. The clip's three frames share one warning, so standard
    // error has a single line.
    EXPECT_EQ(lineCount(posed.out), 4);
    EXPECT_EQ(lineCount(posed.err), 1) << posed.err;
    for (const char* part : {"warning", "four-by-three.avi", "1280x720", "640x480"})
        EXPECT_NE(posed.err.find(part), std::string::npos) << posed.err;
    EXPECT_EQ(scans[1].err, "") << "the camera is only used for poses";
}

TEST(ArscanInput, RefusesWhatItCannotReadInOneLineOnStandardError) {
    const TempDir dir;
    std::ofstream(dir.file("notes.txt")) << "plain text, not a picture\n";
    std::ofstream(dir.file("notes.png")) << "plain text named like a picture\n";
    const std::string inputs[] = {"/nonexistent/clip.avi", dir.file("notes.txt"),
                                  dir.file("notes.png"), dir.str(), "--bogus"};
    std::vector<ToolCall> calls;
    // One run for each input, so that every refusal has a status and an error line of its own.
    for (const std::string& input : inputs) calls.push_back({kArscan, {input}});
    const std::vector<ToolResult> scans = runTools(calls);
    for (size_t i = 0; i < std::size(inputs); ++i) {
        const std::string& input = inputs[i];
        const ToolResult& scan = scans[i];
        SCOPED_TRACE(input);
        // Only non-zero is asked for, since the list mixes unreadable files with an unknown
        // option, and those end with different statuses.
        EXPECT_NE(scan.status, 0);
        EXPECT_EQ(scan.out, "");
        EXPECT_EQ(lineCount(scan.err), 1) << scan.err;
        EXPECT_NE(scan.err.find(input), std::string::npos) << scan.err;
    }
}

TEST(ArscanInput, HelpGoesToStandardOutputWithStatusZero) {
    const ToolResult help = runTool(kArscan, {"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(help.out.rfind("Usage: arscan", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
}

TEST(Armarker, WritesIdsAndSidesInRangeAndRefusesOthersWithoutAFile) {
    const struct {
        std::vector<std::string> arguments;
        int side;  // of the image written, 0 when refused
    } cases[] = {
        {{"0"}, 450},
        {{"1023"}, 450},
        {{"-1"}, 0},
        {{"1024"}, 0},
        {{"abc"}, 0},
        {{"12abc"}, 0},
        {{"--side", "9", "5"}, 9},
        {{"--side", "8", "5"}, 0},
        {{"--side", "x", "5"}, 0},
    };
    // A directory for each case, so a file written by one cannot hide that another wrote none, or
    // be taken for the output of a refused one.
    std::vector<TempDir> dirs(std::size(cases));
    std::vector<ToolCall> calls;
    for (size_t i = 0; i < std::size(cases); ++i) {
        calls.push_back({kArmarker, {"--out", dirs[i].file("marker.png")}});
        calls.back().arguments.insert(calls.back().arguments.end(), cases[i].arguments.begin(),
                                      cases[i].arguments.end());
    }
    const std::vector<ToolResult> results = runTools(calls);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const ToolResult& result = results[i];
        const std::string out = dirs[i].file("marker.png");
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        if (c.side == 0) {
            EXPECT_NE(result.status, 0);
            EXPECT_NE(result.err, "");
            EXPECT_FALSE(fs::exists(out));
        } else {
            EXPECT_EQ(result.status, 0) << result.err;
            // imread gives an empty image when there is no readable file, so a missing output
            // fails the size check instead of crashing.
            EXPECT_EQ(cv::imread(out, cv::IMREAD_GRAYSCALE).size(), cv::Size(c.side, c.side));
        }
    }
}

// Whether any pixel in the rectangle is darker than mid grey.
bool hasInk(const cv::Mat& grey, cv::Rect area) {
    double darkest = 0;
    // The first output is the minimum; the maximum is not asked for. The area must lie inside the
    // image.
    cv::minMaxLoc(grey(area), &darkest);
    return darkest < 128;
}

TEST(Armarker, SheetPutsThreeAcrossWithEachIdUnderItsMarker) {
    const TempDir dir;
    const std::string sheetPath = dir.file("sheet.png");
    const int side = 300;
    // Four ids fill the first row of three and begin a second, leaving cells 4 and 5 blank to be
    // checked for stray ink.
    const std::vector<int> ids = {433, 77, 600, 1000};
    std::vector<std::string> arguments{"--sheet", "--side", std::to_string(side), "--out",
                                       sheetPath};
    for (int id : ids) arguments.push_back(std::to_string(id));
    ASSERT_EQ(runTool(kArmarker, arguments).status, 0);

    const cv::Mat sheet = cv::imread(sheetPath, cv::IMREAD_GRAYSCALE);
    ASSERT_EQ(sheet.cols, 3 * side);
    // Strictly more than two sides, which also gives the label strips checked below a height of at
    // least one pixel.
    ASSERT_GT(sheet.rows, 2 * side) << "room for labels";
    ASSERT_EQ(sheet.rows % 2, 0) << "two rows of equal height";
    const int rowHeight = sheet.rows / 2;
    for (int cell = 0; cell < 6; ++cell) {
        SCOPED_TRACE("cell " + std::to_string(cell));
        // Column is the remainder and row the quotient: cell 4 starts at (300, rowHeight).
        const cv::Point origin(cell % 3 * side, cell / 3 * rowHeight);
        const bool used = cell < static_cast<int>(ids.size());
        EXPECT_EQ(hasInk(sheet, cv::Rect(origin, cv::Size(side, side))), used);
        // The strip below the marker down to the end of the row, where the id is printed.
        EXPECT_EQ(
            hasInk(sheet, cv::Rect(origin + cv::Point(0, side), cv::Size(side, rowHeight - side))),
            used)
            << "label";
    }

    const ToolResult scan = runTool(kArscan, {sheetPath});
    ASSERT_EQ(scan.status, 0) << scan.err;
    const auto frames = parseScan(scan.out);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].markers.size(), ids.size());
    // The sheet is 900 wide and scanned at 640, so sheet positions shrink by about 0.711.
    const double scale = 640.0 / sheet.cols;
    for (size_t i = 0; i < ids.size(); ++i) {
        // i / 3 is a whole-number division giving the row. The fourth id, i = 3, is centred at
        // (150, rowHeight + 150), half a side into its cell and clear of the label.
        const cv::Point2d cellCentre((i % 3 + 0.5) * side, i / 3 * rowHeight + 0.5 * side);
        // Found by id, because the order in which arscan lists markers is not assumed. With the
        // equal counts checked above and four different ids, each must appear exactly once.
        const auto found =
            std::find_if(frames[0].markers.begin(), frames[0].markers.end(),
                         [&](const ScannedMarker& marker) { return marker.id == ids[i]; });
        ASSERT_NE(found, frames[0].markers.end()) << "marker " << ids[i];
        EXPECT_LE(distance(found->center, cellCentre * scale), 2.0) << "marker " << ids[i];
    }
}

}  // namespace
