// armarker's boards, checked in the files it writes: each marker read back by the detector at
// the centre the board's description gives, the same pixels as the marker printed alone, the
// SVG drawing, and the boards it refuses.
#include <arviewer/detector.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/printed_files.h"
#include "support/test_video.h"
#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;

const std::string kArmarker = ARMARKER_PATH;

struct DescribedMarker {
    int id;
    cv::Point2d centreMm;
    double sideMm;
};

std::vector<DescribedMarker> describedMarkers(const std::string& path, const std::string& name) {
    const YAML::Node description = YAML::LoadFile(path);
    EXPECT_EQ(description["board"]["name"].as<std::string>(), name);
    EXPECT_EQ(description["board"]["unit"].as<std::string>(), "mm");
    std::vector<DescribedMarker> markers;
    for (const YAML::Node& marker : description["markers"]) {
        markers.push_back({marker["id"].as<int>(),
                           {marker["center"][0].as<double>(), marker["center"][1].as<double>()},
                           marker["side"].as<double>()});
    }
    return markers;
}

// Each marker the robust detector reads in image, by id; an id read twice is a failure.
std::map<int, arv::Detection> readMarkers(const cv::Mat& image) {
    arv::DetectorOptions options;
    options.mode = arv::DetectionMode::Robust;
    arv::Detector detector(options);
    std::map<int, arv::Detection> read;
    for (const arv::Detection& detection : detector.detect(image)) {
        EXPECT_TRUE(read.emplace(detection.id, detection).second) << detection.id << " twice";
    }
    return read;
}

// Every described marker read once, and nothing else, its centre within a pixel of where the
// description puts it: the board's centre at the image's, y up, pixelsPerMm pixels a millimetre.
void expectReadWhereDescribed(const cv::Mat& image, const std::vector<DescribedMarker>& described,
                              double pixelsPerMm) {
    const std::map<int, arv::Detection> read = readMarkers(image);
    EXPECT_EQ(read.size(), described.size());
    const cv::Point2d imageCentre((image.cols - 1) / 2.0, (image.rows - 1) / 2.0);
    for (const DescribedMarker& marker : described) {
        SCOPED_TRACE(marker.id);
        const auto found = read.find(marker.id);
        ASSERT_NE(found, read.end()) << "not read";
        const cv::Point2d expected =
            imageCentre + cv::Point2d(marker.centreMm.x, -marker.centreMm.y) * pixelsPerMm;
        EXPECT_LE(cv::norm(found->second.center - expected), 1.0)
            << found->second.center << " described at " << expected;
        const std::array<cv::Point2d, 4>& corners = found->second.corners;
        EXPECT_NEAR(cv::norm(corners[1] - corners[0]), marker.sideMm * pixelsPerMm, 1.0);
    }
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

TEST(MarkerBoard, PngIsReadBackWithEveryIdAtItsDescribedCentreInArmarkersOwnPixels) {
    const struct {
        std::vector<std::string> arguments;
        std::string squareMm, dpi;  // what they come to, for the markers printed alone
        size_t count;
    } cases[] = {
        {{"--board", "4x3", "--first", "20"}, "50", "300", 12},  // 10 mm apart
        {{"--board", "3x2", "--first", "100", "--mm", "30", "--gap", "12", "--dpi", "200"},
         "30",
         "200",
         6},
        {{"--board", "1x1", "--mm", "20"}, "20", "300", 1},
        {{"--board", "2x3", "--first", "7", "--mm", "40", "--sheet", "A4"}, "40", "300", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const TempDir dir;
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--out", dir.file("desk.png")});
        const ToolResult result = runTool(kArmarker, arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(lines(result.out),
                  (std::vector<std::string>{dir.file("desk.png"), dir.file("desk.yml")}));
        const std::vector<DescribedMarker> described =
            describedMarkers(dir.file("desk.yml"), "desk");
        ASSERT_EQ(described.size(), c.count);
        for (size_t i = 0; i < described.size(); ++i) {
            EXPECT_EQ(described[i].id, described[0].id + static_cast<int>(i)) << "consecutive";
        }
        const cv::Mat board = cv::imread(dir.file("desk.png"), cv::IMREAD_GRAYSCALE);
        const double pixelsPerMm = std::stod(c.dpi) / 25.4;
        expectReadWhereDescribed(board, described, pixelsPerMm);

        // Each marker is exactly the image armarker prints of it alone at that size, lying
        // where the description puts its centre.
        std::vector<ToolCall> alone;
        for (const DescribedMarker& marker : described) {
            const std::string id = std::to_string(marker.id);
            alone.push_back(
                {kArmarker,
                 {"--mm", c.squareMm, "--dpi", c.dpi, "--out", dir.file(id + ".png"), id}});
        }
        const std::vector<ToolResult> results = runTools(alone);
        const cv::Point2d boardCentre((board.cols - 1) / 2.0, (board.rows - 1) / 2.0);
        for (size_t i = 0; i < described.size(); ++i) {
            ASSERT_EQ(results[i].status, 0) << results[i].err;
            const cv::Mat marker = cv::imread(dir.file(std::to_string(described[i].id) + ".png"),
                                              cv::IMREAD_GRAYSCALE);
            const cv::Point2d centre =
                boardCentre +
                cv::Point2d(described[i].centreMm.x, -described[i].centreMm.y) * pixelsPerMm;
            // A board centred on a page lies up to half a pixel off the page's centre.
            const cv::Point nearest(cvRound(centre.x - (marker.cols - 1) / 2.0),
                                    cvRound(centre.y - (marker.rows - 1) / 2.0));
            int fewestDiffering = marker.total();
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const cv::Rect at(nearest + cv::Point(dx, dy), marker.size());
                    if ((cv::Rect(cv::Point(), board.size()) & at) != at) continue;
                    fewestDiffering =
                        std::min(fewestDiffering, cv::countNonZero(board(at) != marker));
                }
            }
            EXPECT_EQ(fewestDiffering, 0) << described[i].id << " near " << nearest;
        }
    }
}

TEST(MarkerBoard, SvgIsTheBoardInMillimetresReadBackAtItsDescribedCentres) {
    const struct {
        std::vector<std::string> arguments;
        cv::Size2d sizeMm;
    } cases[] = {
        // 3 squares of 30 mm, 2 gaps of 6 mm, a margin of 30/7 mm each side.
        {{"--board", "3x2", "--first", "40", "--mm", "30"},
         {3 * 30 + 2 * 6 + 2 * 30 / 7.0, 2 * 30 + 6 + 2 * 30 / 7.0}},
        {{"--board", "4x5", "--first", "900", "--mm", "35", "--gap", "8", "--sheet", "Letter"},
         {215.9, 279.4}},
    };
    // Fine enough that the description's centres land within a pixel.
    constexpr double kPixelsPerMm = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const TempDir dir;
        const std::string svg = dir.file("wall.svg"), raster = dir.file("wall-raster.png");
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--out", svg});
        const ToolResult result = runTool(kArmarker, arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(lines(result.out), (std::vector<std::string>{svg, dir.file("wall.yml")}));
        const cv::Size2d sizeMm = svgSizeInMm(svg);
        EXPECT_NEAR(sizeMm.width, c.sizeMm.width, 1e-3);
        EXPECT_NEAR(sizeMm.height, c.sizeMm.height, 1e-3);

        const std::string dpi = std::to_string(kPixelsPerMm * 25.4);
        const ToolResult render =
            runTool("rsvg-convert", {"--dpi-x", dpi, "--dpi-y", dpi, "--background-color", "white",
                                     "--output", raster, svg});
        ASSERT_EQ(render.status, 0) << "rsvg-convert (librsvg2-bin) is needed: " << render.err;
        cv::Mat image = cv::imread(raster, cv::IMREAD_GRAYSCALE);
        // The renderer rounds the size up to whole pixels, on the right and at the bottom: cut
        // to the drawing's own extent so that its centre is the image's.
        image = image(cv::Rect(0, 0, cvRound(sizeMm.width * kPixelsPerMm),
                               cvRound(sizeMm.height * kPixelsPerMm)));
        expectReadWhereDescribed(image, describedMarkers(dir.file("wall.yml"), "wall"),
                                 kPixelsPerMm);
    }
}

TEST(MarkerBoard, RefusesBoardsItCannotPrintInOneLineWritingNothing) {
    const std::vector<PrintRefusal> cases = {
        {{"--board", "3x2", "--first", "1020"}, "board.png"},  // ids to 1025
        {{"--board", "2x2", "--first", "1024"}, "board.png"},
        {{"--board", "4x1", "--first", "1020"}, "board.png"},  // 1023 reads the same upside down
        {{"--board", "4x4", "--sheet", "A4"}, "board.png"},    // 244 mm across
        {{"--board", "4x4", "--sheet", "A4"}, "board.svg"},
        {{"--board", "16x16", "--mm", "100"}, "board.png"},  // over 20000 pixels across
        {{"--board", "0x3"}, "board.png"},
        {{"--board", "17x1"}, "board.png"},
        {{"--board", "3"}, "board.png"},
        {{"--board", "3x2x1"}, "board.png"},
        {{"--board", "2x2", "--mm", "0"}, "board.png"},
        {{"--board", "2x2", "--mm", "-5"}, "board.png"},
        {{"--board", "2x2", "--gap", "0"}, "board.png"},
        {{"--board", "2x2", "--gap", "-3"}, "board.png"},
        {{"--board", "2x2", "--gap", "5"}, "board.png"},  // under the 50/7 mm margin
        {{"--board", "2x2", "--mm", "0.5", "--dpi", "72"}, "board.png"},
        {{"--board", "2x2", "--sheet"}, "board.png"},
        {{"--board", "2x2", "5"}, "board.png"},
        {{"--board", "2x2", "--side", "300"}, "board.png"},
        {{"--board", "2x2", "--chessboard", "9x6"}, "board.png"},
        {{"--first", "5", "5"}, "board.png"},
        {{"--gap", "10", "5"}, "board.png"},
        {{"--board", "2x2"}, "board.yml"},
    };
    expectRefusedWritingNothing(kArmarker, cases);
}

}  // namespace
