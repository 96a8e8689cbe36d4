// arscan --debug and --timing as a user runs them: a frame with one marker that is read and
// one whose code is damaged, in both detection modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bit_grid.h"
#include "debug_images.h"
#include "support/printed_scenes.h"
#include "support/test_video.h"
#include "support/tool_run.h"

using namespace arv::detail;

namespace {

namespace fs = std::filesystem;

const std::string kArscan = ARSCAN_PATH;
constexpr int kReadId = 433, kDamagedId = 77;
// The code cell damaged: with it flipped, no quarter turn of the code is valid (checked below).
constexpr int kDamagedRow = 0, kDamagedColumn = 0;

// The cells hold 0 or 1, so the exclusive or with 1 turns the one cell into its opposite and
// leaves the others as they were.
cv::Mat damagedCode() {
    cv::Mat grid = bitGridForIdentifier(kDamagedId);
    grid.at<uchar>(kDamagedRow, kDamagedColumn) ^= 1;
    return grid;
}

// The printed marker with that code cell inked over or scratched off.
cv::Mat printedDamagedMarker() {
    cv::Mat printed = printedMarker(kDamagedId);
    const int cell = printed.cols / kMarkerImageCells;
    // Row and column count from the first code cell, so the margin and the border are skipped
    // before scaling cells to pixels.
    const int offset = kMarkerMarginCells + kMarkerBorderCells;
    const cv::Rect damaged((offset + kDamagedColumn) * cell, (offset + kDamagedRow) * cell, cell,
                           cell);
    const bool nowWhite = damagedCode().at<uchar>(kDamagedRow, kDamagedColumn) == 1;
    // The cell is filled with the marker's own darkest or lightest tone, so that it differs from
    // its neighbours by its value and not by an odd shade of grey.
    double darkest, lightest;
    cv::minMaxLoc(printed, &darkest, &lightest);
    printed(damaged).setTo(nowWhite ? lightest : darkest);
    return printed;
}

// Centre, side and turn in degrees. The centres lie 300 pixels apart and each turned square
// reaches about 65 pixels from its centre, so the areas that around() returns do not overlap and a
// colour counted in one cannot come from the other marker.
const MarkerQuad kReadBorder = borderCorners({170, 180}, 110, 12);
const MarkerQuad kDamagedBorder = borderCorners({470, 180}, 110, -8);

// The scene, written as a picture in dir.
std::string writeScene(const TempDir& dir) {
    cv::Mat frame = texturedBackground(3);
    pasteOnBorder(frame, printedMarker(kReadId), kReadBorder);
    pasteOnBorder(frame, printedDamagedMarker(), kDamagedBorder);
    const std::string path = dir.file("scene.png");
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
    // only in functions returning void.
    EXPECT_TRUE(cv::imwrite(path, photograph(frame)));
    return path;
}

int pixelsOf(const cv::Mat& image, cv::Rect area, const cv::Scalar& colour) {
    // Clipping to the image lets callers ask for areas partly or wholly outside it. An image that
    // failed to load has size 0 by 0, so it counts 0 pixels here instead of making the crop throw.
    const cv::Rect inside = area & cv::Rect({}, image.size());
    if (inside.empty()) return 0;
    cv::Mat matches;
    // Both bounds are the same colour, so only exact matches count; a pixel blended with the
    // background does not.
    cv::inRange(image(inside), colour, colour, matches);
    return cv::countNonZero(matches);
}

// Around a border: its bounding box with room for the outline drawn a pixel or two off it.
cv::Rect around(const MarkerQuad& border) {
    const cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(border.begin(), border.end()));
    // The bottom right corner of a cv::Rect is exclusive, so moving both corners by 6 makes the
    // box 12 pixels wider and higher.
    return cv::Rect(box.tl() - cv::Point(6, 6), box.br() + cv::Point(6, 6));
}

// The found marker drawn in the read colour, the damaged one in the unread colour and never
// in the read one.
void expectReadAndUnreadDrawn(const cv::Mat& drawn) {
    // Twice the side is half the perimeter: for a side of 110 about 220 pixels must have the exact
    // colour, which leaves room for parts of the outline that are blended or drawn over.
    const int outline = static_cast<int>(2 * meanSideLength(kReadBorder));
    EXPECT_GT(pixelsOf(drawn, around(kReadBorder), kReadColour), outline);
    EXPECT_GT(pixelsOf(drawn, around(kDamagedBorder), kUnreadColour), outline);
    EXPECT_EQ(pixelsOf(drawn, around(kDamagedBorder), kReadColour), 0);
}

// The label strip under tile i of a tiled image.
cv::Rect labelOf(size_t i, cv::Size tile) {
    // Tiles fill rows from the left, each place holding the image, the label strip below it and a
    // gap. With tiles of 100 by 100, tile kTilesPerRow is the first of the second row, and its
    // label starts at x = 0 and y = place.height + 100.
    const cv::Size place(tile.width + kTileGap, tile.height + kTileLabelHeight + kTileGap);
    return cv::Rect(static_cast<int>(i % kTilesPerRow) * place.width,
                    static_cast<int>(i / kTilesPerRow) * place.height + tile.height, tile.width,
                    kTileLabelHeight);
}

cv::Mat debugImage(const TempDir& dir, const std::string& name) {
    // IMREAD_UNCHANGED keeps a grey image at one channel, which expectBinary relies on. A missing
    // file gives an empty image, which the callers notice by its size or by its lack of coloured
    // pixels.
    return cv::imread(dir.file("debug/frame-000000-" + name + ".png"), cv::IMREAD_UNCHANGED);
}

void expectBinary(const cv::Mat& image) {
    ASSERT_EQ(image.type(), CV_8UC1);
    // No pixel can be both 0 and 255, so the two counts add up to the total only if no other value
    // occurs.
    EXPECT_EQ(cv::countNonZero(image == 0) + cv::countNonZero(image == 255),
              static_cast<int>(image.total()));
}

// Guards the premise of the other tests: if another id or cell were chosen above and the flipped
// code happened to be valid in some turn, their expectation of an unread marker would be wrong.
TEST(ArscanDebug, TheDamagedCodeReadsInNoTurn) {
    cv::Mat grid = damagedCode();
    for (int turn = 0; turn < 4; ++turn, grid = rotateBitGrid(grid))
        EXPECT_NE(bitGridDistance(grid), 0) << "turn " << turn;
}

TEST(ArscanDebug, DefaultModeShowsTheFrameStageByStageWithIdsAndMinusOne) {
    const TempDir dir;
    // The scene lies beside the debug directory and not in it, so it does not disturb the count of
    // files at the end. The directory is left for the tool to make.
    const ToolResult scan =
        runTool(kArscan, {"--all", "--debug", dir.file("debug"), writeScene(dir)});
    ASSERT_EQ(scan.status, 0) << scan.err;
    const auto frame = nlohmann::json::parse(scan.out);
    std::vector<int> ids;
    // With --all the list also holds the squares that could not be read, each with id -1.
    for (const auto& marker : frame["markers"]) ids.push_back(marker["id"].get<int>());
    ASSERT_EQ(std::count(ids.begin(), ids.end(), kReadId), 1) << scan.out;
    ASSERT_EQ(std::count(ids.begin(), ids.end(), kDamagedId), 0) << scan.out;

    // A missing image has size 0 by 0 and fails here under its name.
    for (const char* name : {"binarised", "contours", "candidates"}) {
        EXPECT_EQ(debugImage(dir, name).size(), kSceneSize) << name;
    }
    expectBinary(debugImage(dir, "binarised"));
    expectReadAndUnreadDrawn(debugImage(dir, "candidates"));

    // One tile per square found, in the order --all lists them, each labelled alike.
    const cv::Mat canonical = debugImage(dir, "canonical");
    const cv::Size tile(100, 100);
    ASSERT_EQ(canonical.size(), tiledSize(static_cast<int>(ids.size()), tile));
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE("tile " + std::to_string(i) + ", id " + std::to_string(ids[i]));
        const cv::Rect label = labelOf(i, tile);
        // Together the two checks demand exactly one of the colours in each label: the read one
        // for an id, the unread one for -1.
        EXPECT_EQ(pixelsOf(canonical, label, kReadColour) > 0, ids[i] != -1);
        EXPECT_EQ(pixelsOf(canonical, label, kUnreadColour) > 0, ids[i] == -1);
    }
    // The three images named above and the canonical one; the count fails if the tool writes
    // anything more.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("debug")), {}), 4);
}

TEST(ArscanDebug, RobustModeShowsTheFrameStageByStageWithIdsAndMinusOne) {
    const TempDir dir;
    const ToolResult scan =
        runTool(kArscan, {"--robust", "--debug", dir.file("debug"), writeScene(dir)});
    ASSERT_EQ(scan.status, 0) << scan.err;
    const auto markers = nlohmann::json::parse(scan.out)["markers"];
    // Without --all only markers that were read are listed, so the damaged one must be missing
    // here although the images below show it.
    ASSERT_EQ(markers.size(), 1u) << scan.out;
    EXPECT_EQ(markers[0]["id"], kReadId);

    for (const char* name : {"dark", "outlines", "quads"}) {
        EXPECT_EQ(debugImage(dir, name).size(), kSceneSize) << name;
    }
    expectBinary(debugImage(dir, "dark"));
    // The outline is looked for in the shape colour, which tells that the damaged marker was found
    // as a shape, whatever became of its code later.
    EXPECT_GT(pixelsOf(debugImage(dir, "outlines"), around(kDamagedBorder), kShapeColour),
              2 * meanSideLength(kDamagedBorder))
        << "the damaged marker's outline is found";
    expectReadAndUnreadDrawn(debugImage(dir, "quads"));

    // The cells of both markers were sampled: one tile is labelled with the id, another -1, and
    // every tile is labelled.
    const cv::Mat cells = debugImage(dir, "cells");
    const cv::Size tile(kSampledCells * kCellPixels, kSampledCells * kCellPixels);
    int read = 0, unread = 0;
    // The output does not tell how many tiles there are, so the loop walks the places until a
    // label would end below the image. Places left empty in the last row, or lying right of a
    // single short row, add nothing, since pixelsOf finds no label colour there or clips the area
    // away.
    for (size_t i = 0; labelOf(i, tile).br().y <= cells.rows; ++i) {
        // The comparison adds 0 or 1, so a tile counts once however many pixels its label has.
        read += pixelsOf(cells, labelOf(i, tile), kReadColour) > 0;
        unread += pixelsOf(cells, labelOf(i, tile), kUnreadColour) > 0;
    }
    EXPECT_EQ(read, 1);
    // Other squares of the scene may have been sampled too, so the number of unread tiles has only
    // a lower bound.
    EXPECT_GE(unread, 1);
    // Ties the labels counted to the layout: the image must be just as large as that many tiles
    // need.
    EXPECT_EQ(cells.size(), tiledSize(read + unread, tile));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("debug")), {}), 4);
}

TEST(ArscanDebug, EveryFrameHasItsOwnImages) {
    const TempDir dir;
    const std::string scene = writeScene(dir);
    // The same picture given twice makes two frames, numbered 0 and 1 across the inputs.
    ASSERT_EQ(runTool(kArscan, {"--debug", dir.file("debug"), scene, scene}).status, 0);
    for (const char* frame : {"frame-000000-", "frame-000001-"}) {
        for (const char* name : {"binarised", "contours", "candidates", "canonical"}) {
            EXPECT_TRUE(fs::exists(dir.file("debug/" + std::string(frame) + name + ".png")))
                << frame << name;
        }
    }
}

// A directory that cannot be made is refused before any frame; an image that cannot be
// written (here a directory stands in its place in both frames) is reported once.
TEST(ArscanDebug, RefusesADirectoryItCannotMakeAndReportsUnwritableImagesOnce) {
    const TempDir dir;
    const std::string scene = writeScene(dir);
    // The scene is a regular file, so no directory can be made below it, whatever rights the user
    // running the test has.
    const ToolResult refused = runTool(kArscan, {"--debug", scene + "/debug", scene});
    // Status 2 stands for a run refused before it starts; a scan that ran but could not write an
    // image ends with 1, as checked below.
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(lineCount(refused.err), 1) << refused.err;
    EXPECT_NE(refused.err.find(scene + "/debug"), std::string::npos) << refused.err;

    // Both frames are blocked, because with a single failure the test could not tell one report
    // per run from one per image.
    fs::create_directories(dir.file("debug/frame-000000-binarised.png"));
    fs::create_directories(dir.file("debug/frame-000001-binarised.png"));
    const ToolResult scan = runTool(kArscan, {"--debug", dir.file("debug"), scene, scene});
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(lineCount(scan.out), 2) << "the scan goes on";
    EXPECT_EQ(lineCount(scan.err), 1) << scan.err;
    EXPECT_NE(scan.err.find(dir.file("debug")), std::string::npos) << scan.err;
    // This image comes after both failures, so it shows that a failed write does not stop the
    // later ones.
    EXPECT_TRUE(fs::exists(dir.file("debug/frame-000001-candidates.png")));
}

// Two lists in step: milliseconds[i] belongs to names[i], in the order printed.
struct StageTimes {
    std::vector<std::string> names;
    std::vector<double> milliseconds;
};

// "scale 0.210 ms, grey 0.050 ms, ..."; anything else fails the calling test.
StageTimes parseStageTimes(const std::string& text) {
    // Exactly three decimals are asked for, and the names are single lower-case words.
    static const std::regex kStage(R"(([a-z]+) (\d+\.\d{3}) ms)");
    StageTimes times;
    std::string rest = text;
    // Each round cuts the matched stage off the front. The suffix is copied into a new string
    // before rest is replaced, as match refers into the old one.
    for (std::smatch match; std::regex_search(rest, match, kStage); rest = match.suffix()) {
        // The first stage must start the text and each later one must follow two characters on,
        // the length of ", ". After "scale 0.210 ms" is cut from the example, the rest is ", grey
        // 0.050 ms" and the next match is at 2.
        EXPECT_EQ(match.position(), times.names.empty() ? 0 : 2) << text;
        times.names.push_back(match[1]);
        times.milliseconds.push_back(std::stod(match[2]));
    }
    // What no stage matched is left over here, such as trailing words or a whole text without
    // stages.
    EXPECT_EQ(rest, "") << text;
    return times;
}

TEST(ArscanTiming, PrintsEveryStageOfEveryFrameAndTheTotalsAndMeans) {
    // The lists are compared as whole vectors, so a stage that is added, dropped, renamed or moved
    // in the tool must be changed here too.
    const std::vector<std::string> defaultStages{"scale",     "grey",       "threshold",
                                                 "contours",  "candidates", "duplicates",
                                                 "canonical", "otsu",       "identify"};
    const std::vector<std::string> robustStages{"scale",     "grey",        "shrink",    "smooth",
                                                "threshold", "outlines",    "refine",    "cells",
                                                "code",      "orientation", "duplicates"};
    // --pose is given without --robust below, yet the robust stages are expected, with the pose as
    // the last one.
    std::vector<std::string> poseStages = robustStages;
    poseStages.push_back("pose");
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> stages;
    } cases[] = {
        {{}, defaultStages},
        {{"--robust"}, robustStages},
        {{"--pose"}, poseStages},
    };
    const TempDir dir;
    const std::string scene = writeScene(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> arguments = c.options;
        // Two frames make the totals differ from the means, so that a mix-up of the two lines
        // shows.
        arguments.insert(arguments.end(), {"--timing", scene, scene});
        const ToolResult scan = runTool(kArscan, arguments);
        ASSERT_EQ(scan.status, 0) << scan.err;
        EXPECT_EQ(lineCount(scan.out), 2) << "the markers as always";

        // The times go to the error stream, which leaves the markers on standard output
        // undisturbed. Its lines are read strictly in order: one per frame, the totals, the means
        // and then nothing.
        std::istringstream lines(scan.err);
        std::string line;
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_TRUE(std::getline(lines, line));
            const std::string prefix = "frame " + std::to_string(frame) + ": ";
            // rfind with position 0 can match only at the start, which makes this a test for the
            // prefix.
            ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
            EXPECT_EQ(parseStageTimes(line.substr(prefix.size())).names, c.stages) << line;
        }
        ASSERT_TRUE(std::getline(lines, line));
        const std::string totalPrefix = "total of 2 frames: ";
        ASSERT_EQ(line.rfind(totalPrefix, 0), 0u) << line;
        const StageTimes totals = parseStageTimes(line.substr(totalPrefix.size()));
        ASSERT_TRUE(std::getline(lines, line));
        const std::string meanPrefix = "mean per frame: ";
        ASSERT_EQ(line.rfind(meanPrefix, 0), 0u) << line;
        const StageTimes means = parseStageTimes(line.substr(meanPrefix.size()));
        EXPECT_FALSE(std::getline(lines, line)) << line;

        EXPECT_EQ(totals.names, c.stages);
        ASSERT_EQ(means.names, c.stages);
        // Totals and means are printed to three decimals. Rounding puts a total off by at most
        // 0.0005, its half by 0.00025, and the mean by another 0.0005, so 0.00075 in all stays
        // within the tolerance.
        for (size_t i = 0; i < c.stages.size(); ++i)
            EXPECT_NEAR(means.milliseconds[i], totals.milliseconds[i] / 2, 0.001) << c.stages[i];
    }
}

}  // namespace
