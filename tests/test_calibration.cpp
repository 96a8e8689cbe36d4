// Camera calibration as a user does it: armarker prints a chessboard, a known camera films it
// from many angles, and the built arcalibrate recovers that camera from the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "camera_model.h"
#include "chessboard_calibration.h"
#include "chessboard_edges.h"
#include "chessboard_image.h"
#include "support/printed_scenes.h"
#include "support/test_video.h"
#include "support/tool_run.h"

using namespace arv;
using namespace arv::detail;

namespace {

namespace fs = std::filesystem;

const std::string kArcalibrate = ARCALIBRATE_PATH;
const std::string kArmarker = ARMARKER_PATH;

const cv::Size kBoard(9, 6);  // inner corners
constexpr int kPrintedSquare = 100;

// The camera the views are rendered through: no distortion, principal point off centre.
const cv::Size kImageSize(960, 540);
const cv::Matx33d kCamera(800, 0, 486.0, 0, 800, 265.5, 0, 0, 1);

// Where the printed board's centre is in the camera's frame and how it is turned: tilted
// about its horizontal then its vertical axis, then turned in its plane. Lengths in squares.
struct BoardPose {
    double tiltDegrees;
    double panDegrees;
    double turnDegrees;
    cv::Vec3d centre;
};

const BoardPose kPoses[] = {
    {0, 0, 0, {0, 0, 18}},        {30, 0, 5, {0, 0, 20}},    {-30, 0, -5, {0, 0, 20}},
    {0, 35, 0, {0, 0, 20}},       {0, -35, 10, {0, 0, 21}},  {25, 25, 15, {-0.5, 0, 22}},
    {-25, 25, -15, {0.5, 0, 22}}, {25, -25, 20, {0, 0, 23}}, {-25, -25, -20, {0, 0, 23}},
    {40, 10, 0, {0, 0, 22}},      {10, -40, 30, {0, 0, 24}}, {-15, 15, 80, {0, 0, 22}},
};
constexpr int kPoseCount = std::size(kPoses);

cv::Matx33d rotation(const BoardPose& pose) {
    const auto about = [](cv::Vec3d axis, double degrees) {
        cv::Matx33d r;
        cv::Rodrigues(axis * (degrees * CV_PI / 180.0), r);
        return r;
    };
    return about({0, 0, 1}, pose.turnDegrees) * about({0, 1, 0}, pose.panDegrees) *
           about({1, 0, 0}, pose.tiltDegrees);
}

// Where the printed image's outer edge appears through camera.
MarkerQuad projectedEdge(const cv::Mat& printed, const cv::Matx33d& camera, const BoardPose& pose) {
    const cv::Vec3d half(printed.cols / 2.0 / kPrintedSquare, printed.rows / 2.0 / kPrintedSquare,
                         0);
    const cv::Matx33d r = rotation(pose);
    MarkerQuad edge;
    const cv::Vec2d corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
        const cv::Vec3d onBoard(corners[k][0] * half[0], corners[k][1] * half[1], 0);
        const cv::Vec3d seen = camera * (r * onBoard + pose.centre);
        edge[k] = cv::Point2f(static_cast<float>(seen[0] / seen[2]),
                              static_cast<float>(seen[1] / seen[2]));
    }
    return edge;
}

// The printed board as kCamera sees it at pose over a textured background, drawn at four
// times the resolution and averaged down so that its edges are anti-aliased as a lens would.
cv::Mat renderView(const cv::Mat& printed, const BoardPose& pose, uint64_t seed) {
    constexpr double kSupersampling = 4;
    // Pixel centres of the fine frame where cv::resize takes them from: (x + 0.5) * 4 - 0.5.
    const double offset = (kSupersampling - 1) / 2;
    const cv::Matx33d fine =
        cv::Matx33d(kSupersampling, 0, offset, 0, kSupersampling, offset, 0, 0, 1) * kCamera;
    cv::Mat frame = texturedBackground(seed, 110.0, kImageSize * static_cast<int>(kSupersampling));
    pasteMarker(frame, printed, projectedEdge(printed, fine, pose));
    cv::Mat view;
    cv::resize(frame, view, kImageSize, 0, 0, cv::INTER_AREA);
    return photograph(view, 0.5);
}

// The board as printed and lit: ink never quite black, paper never quite white.
cv::Mat printedBoard(const std::string& path) {
    cv::Mat board = cv::imread(path, cv::IMREAD_GRAYSCALE);
    if (!board.empty()) board.convertTo(board, CV_8UC1, 190.0 / 255.0, 35.0);
    return board;
}

// The video writer takes colour frames.
std::vector<cv::Mat> colourFrames(const std::vector<cv::Mat>& grey) {
    std::vector<cv::Mat> colour(grey.size());
    for (size_t i = 0; i < grey.size(); ++i) cv::cvtColor(grey[i], colour[i], cv::COLOR_GRAY2BGR);
    return colour;
}

bool insideFrame(const MarkerQuad& edge) {
    const cv::Rect2f frame(4, 4, kImageSize.width - 8, kImageSize.height - 8);
    return std::all_of(edge.begin(), edge.end(), [&](cv::Point2f p) { return frame.contains(p); });
}

std::string boardText(cv::Size board) {
    return std::to_string(board.width) + "x" + std::to_string(board.height);
}

// Every view of kPoses rendered once: the first eight as PNG files, the rest as frames of one
// MJPG video, which is how a user mixes photographs with a filmed sweep.
class Calibration : public testing::Test {
  protected:
    static constexpr int kPhotos = 8;

    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        const ToolResult drawn =
            runTool(kArmarker, {"--chessboard", boardText(kBoard), "--side",
                                std::to_string(kPrintedSquare), "--out", file("board.png")});
        const cv::Mat printed = printedBoard(file("board.png"));
        if (drawn.status != 0 || printed.empty()) return;
        std::vector<cv::Mat> filmed;
        for (int i = 0; i < kPoseCount; ++i) {
            if (!insideFrame(projectedEdge(printed, kCamera, kPoses[i]))) return;
            const cv::Mat view = renderView(printed, kPoses[i], 100 + i);
            views_.push_back(view);
            if (i < kPhotos) {
                photos_.push_back(file("view" + std::to_string(i) + ".png"));
                cv::imwrite(photos_.back(), view);
            } else {
                filmed.push_back(view);
            }
        }
        writeVideo(video(), colourFrames(filmed));
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override {
        ASSERT_EQ(views_.size(), size_t{kPoseCount})
            << "the board could not be printed, or a pose puts it outside the frame";
    }

    static std::string file(const std::string& name) { return dir_->file(name); }
    static std::string video() { return file("sweep.avi"); }
    static std::vector<std::string> everyInput() {
        std::vector<std::string> inputs = photos_;
        inputs.push_back(video());
        return inputs;
    }
    static std::vector<std::string> calibrationArguments(
        const std::string& out, std::vector<std::string> inputs,
        const std::string& board = boardText(kBoard)) {
        std::vector<std::string> arguments{"--board", board, "--square", "2.5", "--out", out};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        return arguments;
    }

    static inline std::unique_ptr<TempDir> dir_;
    static inline std::vector<cv::Mat> views_;
    static inline std::vector<std::string> photos_;
};

double numberAfter(const std::string& text, const std::string& label) {
    const std::regex pattern(label + R"(\s*([0-9.eE+-]+))");
    std::smatch match;
    return std::regex_search(text, match, pattern) ? std::stod(match[1]) : -1.0;
}

TEST_F(Calibration, RecoversTheCameraThatFilmedTheBoard) {
    const std::string out = file("camera.yml");
    const ToolResult result = runTool(kArcalibrate, calibrationArguments(out, everyInput()));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("views used: 12 of 12 tried\n"), std::string::npos) << result.out;
    const double rms = numberAfter(result.out, "RMS reprojection error:");
    EXPECT_GT(rms, 0.0) << result.out;
    EXPECT_LT(rms, 0.2) << "rendered views fit a pinhole camera closely";

    CameraModel camera;
    std::string problem;
    ASSERT_TRUE(readCameraFile(out, camera, problem)) << problem;
    EXPECT_EQ(camera.imageSize, kImageSize);
    const cv::Matx33d& K = camera.cameraMatrix;
    EXPECT_NEAR(K(0, 0), kCamera(0, 0), 0.005 * kCamera(0, 0));
    EXPECT_NEAR(K(1, 1), kCamera(1, 1), 0.005 * kCamera(1, 1));
    EXPECT_NEAR(K(0, 2), kCamera(0, 2), 3.0);
    EXPECT_NEAR(K(1, 2), kCamera(1, 2), 3.0);
}

// A slow sweep gives many near-identical frames; the frames tried are spread over the clip, so
// a board that shows only in its second half still gives half of them.
TEST_F(Calibration, TriesAtMostSixtyFramesSpreadOverAVideo) {
    const cv::Mat wall(kImageSize, CV_8UC1, cv::Scalar(110));
    std::vector<cv::Mat> frames(60, wall);
    for (int i = 0; i < 60; ++i) frames.push_back(views_[i / 6]);
    const std::string clip = file("half.avi");
    writeVideo(clip, colourFrames(frames));
    const std::string out = file("half.yml");

    const ToolResult result = runTool(kArcalibrate, calibrationArguments(out, {clip}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("views used: 30 of 60 tried\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("no board in: 30 of 60 frames of " + clip + "\n"), std::string::npos)
        << result.out;
    EXPECT_TRUE(fs::exists(out));
}

TEST_F(Calibration, ReportsInputsItCannotUseAndCalibratesFromTheRest) {
    std::ofstream(file("notes.png")) << "plain text named like a picture\n";
    cv::Mat small;
    cv::resize(views_[0], small, kImageSize / 2, 0, 0, cv::INTER_AREA);
    cv::imwrite(file("small.png"), small);
    cv::imwrite(file("empty.png"), texturedBackground(8, 110.0, kImageSize));
    std::vector<std::string> inputs = photos_;
    inputs.insert(inputs.begin() + 2, {"/nonexistent/view.png", file("notes.png"),
                                       file("small.png"), file("empty.png")});
    const std::string out = file("rest.yml");

    const ToolResult result = runTool(kArcalibrate, calibrationArguments(out, inputs));
    EXPECT_EQ(result.status, 1) << "inputs were left out: " << result.err;
    EXPECT_EQ(lineCount(result.err), 3) << result.err;
    for (const char* unusable : {"/nonexistent/view.png", "notes.png", "small.png"}) {
        EXPECT_NE(result.err.find(unusable), std::string::npos) << unusable;
    }
    EXPECT_NE(result.out.find("views used: 8 of 9 tried\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("no board in: " + file("empty.png") + "\n"), std::string::npos)
        << result.out;
    CameraModel camera;
    std::string problem;
    EXPECT_TRUE(readCameraFile(out, camera, problem)) << problem;
}

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// One odd input, even the first, leaves out only itself; a damaged picture, which OpenCV's
// decoder would still turn into a picture (grey where the data ran out), is left out and named.
TEST_F(Calibration, LeavesOutOddSizedAndDamagedViewsAndCalibratesFromTheRest) {
    cv::Mat small;
    cv::resize(views_[0], small, kImageSize / 2, 0, 0, cv::INTER_AREA);
    cv::imwrite(file("small.png"), small);
    cv::imwrite(file("whole.jpg"), views_[kPhotos]);
    const std::string jpeg = fileBytes(file("whole.jpg"));
    writeBytes(file("cut.jpg"), jpeg.substr(0, jpeg.size() * 3 / 5));
    std::string zeroed = jpeg;
    std::fill_n(zeroed.begin() + zeroed.size() / 2, 2000, '\0');
    writeBytes(file("zeroed.jpg"), zeroed);
    // Some phones keep more after the picture's end marker, such as a short video.
    writeBytes(file("trailed.jpg"), jpeg + std::string(5000, '\x5a'));
    const std::string png = fileBytes(photos_[0]);
    writeBytes(file("cut.png"), png.substr(0, png.size() / 2));
    ASSERT_FALSE(cv::imread(file("cut.jpg")).empty()) << "the decoder makes a picture of it";

    const struct {
        std::string odd;
        bool first;        // given before the photographs rather than after them
        std::string line;  // the start of the one line on standard error; none if empty
        std::string used;
    } cases[] = {
        {file("small.png"), true,
         "arcalibrate: skipping " + file("small.png") + ": 480x270, not 960x540 like most views\n",
         "views used: 8 of 8 tried\n"},
        {file("cut.jpg"), false,
         "arcalibrate: skipping " + file("cut.jpg") +
             ": damaged JPEG: Premature end of JPEG file\n",
         "views used: 8 of 8 tried\n"},
        {file("zeroed.jpg"), false,
         "arcalibrate: skipping " + file("zeroed.jpg") + ": damaged JPEG: Corrupt JPEG data",
         "views used: 8 of 8 tried\n"},
        {file("cut.png"), true, "arcalibrate: skipping " + file("cut.png") + ": damaged PNG",
         "views used: 8 of 8 tried\n"},
        {file("trailed.jpg"), false, "", "views used: 9 of 9 tried\n"},
    };
    std::vector<ToolCall> calls;
    std::vector<std::string> outs;
    for (const auto& c : cases) {
        std::vector<std::string> inputs = photos_;
        inputs.insert(c.first ? inputs.begin() : inputs.end(), c.odd);
        outs.push_back(file(fs::path(c.odd).filename().string() + ".yml"));
        calls.push_back({kArcalibrate, calibrationArguments(outs.back(), inputs)});
    }
    const std::vector<ToolResult> results = runTools(calls);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].odd);
        EXPECT_EQ(results[i].status, cases[i].line.empty() ? 0 : 1) << results[i].err;
        EXPECT_EQ(lineCount(results[i].err), cases[i].line.empty() ? 0 : 1) << results[i].err;
        EXPECT_EQ(results[i].err.rfind(cases[i].line, 0), 0u) << results[i].err;
        EXPECT_NE(results[i].out.find(cases[i].used), std::string::npos) << results[i].out;
        CameraModel camera;
        std::string problem;
        ASSERT_TRUE(readCameraFile(outs[i], camera, problem)) << problem;
        EXPECT_EQ(camera.imageSize, kImageSize);
    }
}

// The camera file is written beside its place and renamed over it: a link to it stays a link,
// and nothing else is left in the directory.
TEST_F(Calibration, ReplacesTheCameraFileWholeThroughALink) {
    const TempDir dir;
    std::ofstream(dir.file("camera.yml")) << "an older camera\n";
    fs::create_symlink(dir.file("camera.yml"), dir.file("link.yml"));

    const ToolResult result =
        runTool(kArcalibrate, calibrationArguments(dir.file("link.yml"), photos_));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir.file("link.yml")));
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.str()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"camera.yml", "link.yml"}));
    CameraModel camera;
    std::string problem;
    EXPECT_TRUE(readCameraFile(dir.file("camera.yml"), camera, problem)) << problem;
}

// A NAME.gz camera file is gzipped, as cv::FileStorage writes one, and reads back as the
// camera of the same calibration written plain.
TEST_F(Calibration, GzipsACameraFileNamedSo) {
    const TempDir dir;
    const std::vector<ToolResult> results =
        runTools({{kArcalibrate, calibrationArguments(dir.file("camera.yml"), photos_)},
                  {kArcalibrate, calibrationArguments(dir.file("camera.yml.gz"), photos_)}});
    ASSERT_EQ(results[0].status, 0) << results[0].err;
    ASSERT_EQ(results[1].status, 0) << results[1].err;
    EXPECT_EQ(fileBytes(dir.file("camera.yml.gz")).rfind("\x1f\x8b", 0), 0u);
    CameraModel plain, gzipped;
    std::string problem;
    ASSERT_TRUE(readCameraFile(dir.file("camera.yml"), plain, problem)) << problem;
    ASSERT_TRUE(readCameraFile(dir.file("camera.yml.gz"), gzipped, problem)) << problem;
    EXPECT_EQ(gzipped.cameraMatrix, plain.cameraMatrix);
    EXPECT_EQ(cv::norm(gzipped.distortion, plain.distortion, cv::NORM_INF), 0.0);
    EXPECT_EQ(gzipped.imageSize, plain.imageSize);
}

TEST_F(Calibration, RefusesBadCommandLinesAndTooFewViewsWithoutWritingAFile) {
    std::vector<std::string> empties;
    for (int i = 0; i < kMinCalibrationViews + 1; ++i) {
        empties.push_back(file("empty" + std::to_string(i) + ".png"));
        cv::imwrite(empties.back(), cv::Mat(kImageSize, CV_8UC1, cv::Scalar(60 + 20 * i)));
    }
    const std::string out = file("refused.yml");
    const std::vector<std::string> three(photos_.begin(), photos_.begin() + 3);
    const std::string photo = photos_[0];
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string named;  // in the one line on standard error
    } cases[] = {
        {{"--board", "9x", "--out", out, photo}, 2, "9x"},
        {{"--board", "1x6", "--out", out, photo}, 2, "1x6"},
        {{"--board", "axb", "--out", out, photo}, 2, "axb"},
        {{"--board", "2x6", "--out", out, photo}, 2, "2x6"},
        {{"--board", "9x6", "--square", "0", "--out", out, photo}, 2, "--square"},
        {{"--board", "9x6", "--square", "-1", "--out", out, photo}, 2, "--square"},
        {{"--board", "9x6", "--square", "x", "--out", out, photo}, 2, "--square"},
        {{"--out", out, photo}, 2, "--board"},
        {{"--board", "9x6", photo}, 2, "--out"},
        {{"--board", "9x6", "--out", out}, 2, "INPUT"},
        {{"--board", "9x6", "--bogus", "--out", out, photo}, 2, "--bogus"},
        {calibrationArguments(out, three), 1, "3 of 3"},
        {calibrationArguments(out, empties), 1, "0 of 6"},
        {calibrationArguments("/nonexistent/camera.yml", photos_), 1, "/nonexistent/camera.yml"},
        // The whole file or nothing: never "wrote" for a file the disk could not take.
        {calibrationArguments("/dev/full", photos_), 1, "/dev/full: No space left on device"},
        {calibrationArguments(dir_->str(), photos_), 1, dir_->str()},
        // A board larger than --board holds --board's corners, which the finder finds in part
        // of it (in one of these views).
        {calibrationArguments(out, everyInput(), "8x6"), 1,
         "shows a board of 9x6 inner corners, not --board 8x6"},
    };
    std::vector<ToolCall> calls;
    for (const auto& c : cases) calls.push_back({kArcalibrate, c.arguments});
    const std::vector<ToolResult> results = runTools(calls);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::PrintToString(cases[i].arguments));
        EXPECT_EQ(results[i].status, cases[i].status);
        EXPECT_EQ(results[i].out, "");
        EXPECT_EQ(lineCount(results[i].err), 1) << results[i].err;
        EXPECT_NE(results[i].err.find(cases[i].named), std::string::npos) << results[i].err;
    }
    EXPECT_FALSE(fs::exists(out));
}

// Starts of the dark stretches along a line of pixels, each checked to be length long.
std::vector<int> darkRunStarts(const cv::Mat& line, int length) {
    const cv::Mat pixels = line.reshape(1, 1);
    std::vector<int> starts;
    for (int x = 0; x < pixels.cols;) {
        if (pixels.at<uchar>(0, x) >= 128) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < pixels.cols && pixels.at<uchar>(0, x) < 128) ++x;
        EXPECT_EQ(x - start, length) << "dark stretch from " << start;
        starts.push_back(start);
    }
    return starts;
}

// The squares of the first two rows of a drawn board, left to right: every square is dark in
// one of them.
std::vector<int> squareStarts(const cv::Mat& board, int side) {
    const int margin = kChessboardMarginSquares * side;
    std::vector<int> starts = darkRunStarts(board.row(margin + side / 2), side);
    const std::vector<int> second = darkRunStarts(board.row(margin + side + side / 2), side);
    starts.insert(starts.end(), second.begin(), second.end());
    std::sort(starts.begin(), starts.end());
    return starts;
}

TEST(ArmarkerChessboard, DrawsOneSquareMoreEachWayThanInnerCornersAndTheFinderFindsThem) {
    const struct {
        cv::Size innerCorners;
        int side;
    } cases[] = {{{9, 6}, 40}, {{4, 7}, 25}, {{3, 3}, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(boardText(c.innerCorners));
        const TempDir dir;
        const std::string path = dir.file("board.png");
        ASSERT_EQ(runTool(kArmarker, {"--chessboard", boardText(c.innerCorners), "--side",
                                      std::to_string(c.side), "--out", path})
                      .status,
                  0);
        const cv::Mat board = cv::imread(path, cv::IMREAD_GRAYSCALE);
        const cv::Size squares = c.innerCorners + cv::Size(1, 1);
        ASSERT_EQ(board.size(), (squares + cv::Size(2, 2)) * c.side) << "a square of margin";
        const auto lattice = [&](int count) {
            std::vector<int> starts;
            for (int k = 0; k < count; ++k)
                starts.push_back((kChessboardMarginSquares + k) * c.side);
            return starts;
        };
        EXPECT_EQ(squareStarts(board, c.side), lattice(squares.width)) << "across";
        EXPECT_EQ(squareStarts(board.t(), c.side), lattice(squares.height)) << "down";

        std::vector<cv::Point2f> corners;
        ASSERT_TRUE(findChessboard(board, {c.innerCorners, 1.0}, corners));
        std::set<std::pair<int, int>> cornersMet;
        for (const cv::Point2f& corner : corners) {
            // Inner corners lie between pixels, half a pixel before each square's first one.
            const cv::Point2f square((corner.x + 0.5f) / c.side, (corner.y + 0.5f) / c.side);
            const cv::Point nearest(cvRound(square.x), cvRound(square.y));
            EXPECT_LE(cv::norm(square - cv::Point2f(nearest)) * c.side, 0.1) << corner;
            cornersMet.insert({nearest.x, nearest.y});
        }
        EXPECT_EQ(cornersMet.size(), corners.size());
        EXPECT_EQ(cornersMet.size(), c.innerCorners.area());
    }
}

// Part of a drawn board's corners, as the board finder gives them when asked for fewer than
// the board has, points to the whole board: by a line more or several, every way.
TEST(ChessboardExtent, PartOfABoardsCornersPointsToTheWholeBoard) {
    const cv::Size whole(9, 6);
    constexpr int kSide = 40;
    cv::Mat drawn = drawChessboardImage(whole, kSide);
    cv::GaussianBlur(drawn, drawn, cv::Size(), 1.0);
    const struct {
        cv::Point first;  // the part's first corner, in corners of the whole board
        cv::Size part;
    } cases[] = {
        {{0, 0}, {9, 6}}, {{1, 0}, {8, 6}}, {{0, 0}, {7, 6}}, {{0, 2}, {9, 4}}, {{2, 1}, {5, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(boardText(c.part) + " from " + testing::PrintToString(c.first));
        std::vector<cv::Point2f> corners;
        for (int row = 0; row < c.part.height; ++row) {
            for (int col = 0; col < c.part.width; ++col) {
                const cv::Point corner = c.first + cv::Point(col, row);
                // Inner corners lie between pixels, half a pixel before a square's first one.
                corners.emplace_back((kChessboardMarginSquares + 1 + corner.x) * kSide - 0.5f,
                                     (kChessboardMarginSquares + 1 + corner.y) * kSide - 0.5f);
            }
        }
        EXPECT_EQ(seemingBoardCorners(drawn, c.part, corners), whole);
    }
}

TEST(ArmarkerChessboard, NamesTheFileAfterTheBoardAndRefusesWhatItCannotDraw) {
    const TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.str());
    const ToolResult drawn = runTool(kArmarker, {"--chessboard", "9x6"});
    fs::current_path(before);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.out, "chessboard-9x6.png\n");
    EXPECT_EQ(cv::imread(dir.file("chessboard-9x6.png")).size(), cv::Size(1200, 900))
        << "squares of 100 pixels";

    const std::string out = dir.file("refused.png");
    const std::vector<std::string> refused[] = {
        {"--chessboard", "9x"},
        {"--chessboard", "2x6"},
        {"--chessboard", "9x6", "433"},
        {"--chessboard", "9x6", "--sheet"},
        {"--chessboard", "9x6", "--side", "0"},
    };
    std::vector<ToolCall> calls;
    for (const std::vector<std::string>& arguments : refused) {
        calls.push_back({kArmarker, arguments});
        calls.back().arguments.insert(calls.back().arguments.end(), {"--out", out});
    }
    const std::vector<ToolResult> results = runTools(calls);
    for (size_t i = 0; i < std::size(refused); ++i) {
        SCOPED_TRACE(testing::PrintToString(refused[i]));
        EXPECT_EQ(results[i].status, 2);
        EXPECT_EQ(lineCount(results[i].err), 1) << results[i].err;
    }
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
