// armarker's markers at a printed size, checked in the files it writes: the resolution a PNG
// records, an SVG's size in millimetres and what a renderer makes of it, pages of markers, and
// each marker read back by the built arscan.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "marker_image.h"
#include "support/printed_files.h"
#include "support/test_video.h"
#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;

// ARMARKER_PATH and ARSCAN_PATH are macros that must be defined as string literals when this is
// compiled.
const std::string kArmarker = ARMARKER_PATH;
const std::string kArscan = ARSCAN_PATH;

struct ScannedMarker {
    int id;
    cv::Point2d center;
};

// arscan's markers, frame by frame, in its frames' coordinates (the input scaled to 640 wide).
std::vector<std::vector<ScannedMarker>> scanMarkers(const std::vector<std::string>& arguments) {
    const ToolResult scan = runTool(kArscan, arguments);
    // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and so
    // compile only in void functions. After a failed run the callers' own checks on the number of
    // frames stop the test.
    EXPECT_EQ(scan.status, 0) << scan.err;
    std::vector<std::vector<ScannedMarker>> frames;
    std::istringstream lines(scan.out);
    for (std::string line; std::getline(lines, line);) {
        // Added before the markers are looked at, so a frame without markers still takes its place
        // and frames[i] stays in step with the i-th line of output.
        std::vector<ScannedMarker>& markers = frames.emplace_back();
        const nlohmann::json frame = nlohmann::json::parse(line);
        for (const auto& marker : frame["markers"]) {
            markers.push_back({marker["id"], {marker["center"][0], marker["center"][1]}});
        }
    }
    return frames;
}

// Keeps the order arscan reported, so comparing the result with a vector checks order and count
// too. Tests that can't rely on that order sort by position first or compare multisets.
std::vector<int> idsOf(const std::vector<ScannedMarker>& markers) {
    std::vector<int> ids;
    for (const ScannedMarker& marker : markers) ids.push_back(marker.id);
    return ids;
}

std::uint32_t bigEndian(const std::string& bytes, size_t at) {
    std::uint32_t value = 0;
    // The cast matters where char is signed: a byte from 0x80 up would otherwise widen to a
    // negative number and set the bits already shifted in. The bytes 0, 0, 46, 35 give 46 * 256 +
    // 35 = 11811. The caller must make sure that four bytes follow at.
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The data is raw bytes, zeros included, without the chunk's length and CRC, which are not kept or
// checked here.
struct PngChunk {
    std::string type;
    std::string data;
};

// The chunks of a PNG file in order, walked by their lengths after the signature.
std::vector<PngChunk> pngChunks(const std::string& path) {
    const std::string png = readFile(path);
    std::vector<PngChunk> chunks;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so even an empty one
    // takes 12 bytes and the next starts 12 + length further on. The walk ends when fewer than 12
    // bytes remain.
    for (size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = bigEndian(png, at);
        chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

// The bounding box of everything darker than mid grey.
cv::Rect inkBox(const cv::Mat& grey) {
    std::vector<cv::Point> dark;
    cv::findNonZero(grey < 128, dark);
    // With nothing dark the list is empty and so is the box, which the label check on the sheets
    // relies on.
    return cv::boundingRect(dark);
}

// The black squares on a page: outlines of ink at least minSide across, top to bottom.
std::vector<cv::Rect> blackSquares(const cv::Mat& page, int minSide) {
    std::vector<std::vector<cv::Point>> outlines;
    // Only outermost outlines are taken, so a marker gives one box for its black border and none
    // for the cells enclosed by it.
    cv::findContours(page < 128, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Rect> squares;
    for (const auto& outline : outlines) {
        const cv::Rect box = cv::boundingRect(outline);
        // Judged by the shorter side, so that letters of a label, or a long thin line of ink, are
        // not taken for a marker.
        if (std::min(box.width, box.height) >= minSide) squares.push_back(box);
    }
    return squares;
}

// Left unrounded, since callers round to different steps: 50 mm at 300 dpi is 590.55 pixels, which
// the sheet test takes to the nearest multiple of 7.
double millimetresToPixels(double mm, double dpi) { return mm / 25.4 * dpi; }

// The image is 9 cells wide, the black square 7. For 50 mm at the default 300 dpi, 590.55 / 7
// rounds to cells of 84 pixels, giving a square of 588 and an image of 756. With --side 300 the
// cells are 33 pixels, the square is 231, and the remaining 69 go to the margins. The recorded
// resolution is dpi / 0.0254, so 300 dpi becomes 11811 pixels per metre.
TEST(MarkerPrint, PngRecordsItsResolutionAndHoldsTheBlackSquareAtItsPrintedSize) {
    const struct {
        std::vector<std::string> arguments;
        int side;                      // of the image
        int square;                    // the black square's side, in pixels
        std::uint32_t pixelsPerMetre;  // 0: no resolution recorded
    } cases[] = {
        // Multiples of 7 pixels nearest 590.6, 472.4, 283.5 and 37.8.
        {{"--mm", "50"}, 756, 588, 11811},
        {{"--mm", "20", "--dpi", "600"}, 603, 469, 23622},
        {{"--mm", "100", "--dpi", "72"}, 360, 280, 2835},
        {{"--mm", "10", "--dpi", "96"}, 45, 35, 3780},
        {{"--side", "300", "--dpi", "150"}, 300, 231, 5906},
        {{"--side", "300"}, 300, 231, 0},
    };
    const TempDir dir;
    std::vector<std::string> written;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Numbered by how many files came before, so no case overwrites another's image and all of
        // them are still there for the single scan at the end.
        written.push_back(dir.file("marker" + std::to_string(written.size()) + ".png"));
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--out", written.back(), "433"});
        const ToolResult result = runTool(kArmarker, arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, written.back() + "\n");

        const cv::Mat image = cv::imread(written.back(), cv::IMREAD_GRAYSCALE);
        ASSERT_EQ(image.size(), cv::Size(c.side, c.side));
        // The marker's outer ring of cells is black, so the box around all the ink is the black
        // square itself.
        const cv::Rect square = inkBox(image);
        EXPECT_EQ(square.size(), cv::Size(c.square, c.square));
        // One pixel of slack, because an odd remainder can't be halved: 300 - 231 = 69 leaves 34
        // on one side and 35 on the other.
        EXPECT_NEAR(square.x, c.side - square.br().x, 1) << "centred";

        const std::vector<PngChunk> chunks = pngChunks(written.back());
        // Guards the indexing of chunks[0], chunks[1] and back() below.
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(chunks.back().type, "IEND");
        if (c.pixelsPerMetre == 0) {
            for (const PngChunk& chunk : chunks) EXPECT_NE(chunk.type, "pHYs");
            continue;
        }
        ASSERT_EQ(chunks[1].type, "pHYs") << "before the image data";
        // A pHYs chunk holds the horizontal and vertical pixels per unit, four bytes each, then
        // one byte for the unit, where 1 means the metre.
        ASSERT_EQ(chunks[1].data.size(), 9u);
        EXPECT_EQ(bigEndian(chunks[1].data, 0), c.pixelsPerMetre);
        EXPECT_EQ(bigEndian(chunks[1].data, 4), c.pixelsPerMetre);
        EXPECT_EQ(chunks[1].data[8], 1) << "per metre";
        // What another PNG reader, which checks the chunk's CRC, makes of it.
        const ToolResult identify = runTool("identify", {"-format", "%x %y %U", written.back()});
        std::istringstream resolution(identify.out);
        // The zeros remain if identify prints nothing, so the comparisons fail and show its error
        // text. It reports per centimetre: 11811 per metre reads as 118.11.
        double x = 0, y = 0;
        std::string unit;
        resolution >> x >> y >> unit;
        EXPECT_NEAR(x, c.pixelsPerMetre / 100.0, 1e-6) << identify.out << identify.err;
        EXPECT_NEAR(y, c.pixelsPerMetre / 100.0, 1e-6);
        EXPECT_EQ(unit, "PixelsPerCentimeter");
    }

    // One run over all the images, including the one without a resolution, must give one frame per
    // file with the marker found exactly once in each.
    const auto frames = scanMarkers(written);
    ASSERT_EQ(frames.size(), written.size());
    for (const auto& markers : frames) EXPECT_EQ(idsOf(markers), std::vector<int>{433});
}

// The drawing rasterised on white at pixelsPerMm by rsvg-convert, grey.
cv::Mat rasterise(const std::string& svgPath, double pixelsPerMm, const TempDir& dir) {
    const std::string png = dir.file(fs::path(svgPath).stem().string() + "-raster.png");
    // rsvg-convert takes dots per inch, so 10 pixels a millimetre is passed as 254 dpi.
    const std::string dpi = std::to_string(pixelsPerMm * 25.4);
    const ToolResult result = runTool(
        "rsvg-convert",
        {"--dpi-x", dpi, "--dpi-y", dpi, "--background-color", "white", "--output", png, svgPath});
    EXPECT_EQ(result.status, 0) << "rsvg-convert (librsvg2-bin) is needed: " << result.err;
    // Empty if the file could not be written or read; callers check the size or emptiness before
    // using the pixels.
    return cv::imread(png, cv::IMREAD_GRAYSCALE);
}

TEST(MarkerPrint, SvgIsTheMarkerInMillimetresAndRendersCellForCellWithoutSeams) {
    const struct {
        std::vector<std::string> size;
        double squareMm;
        int id;
    } cases[] = {{{"--mm", "30"}, 30, 433}, {{}, 50, 77}};
    // The second case passes no size and so pins the default square of 50 mm. For 30 mm the whole
    // drawing, margins included, is 30 * 9 / 7 = 38.571 mm wide, or 386 pixels once rasterised and
    // rounded up.
    const TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.size));
        const std::string svg = dir.file("marker" + std::to_string(c.id) + ".svg");
        std::vector<std::string> arguments = c.size;
        arguments.insert(arguments.end(), {"--out", svg, std::to_string(c.id)});
        ASSERT_EQ(runTool(kArmarker, arguments).status, 0);
        const cv::Size2d sizeMm = svgSizeInMm(svg);
        EXPECT_NEAR(sizeMm.width, c.squareMm * 9 / 7, 1e-3);
        EXPECT_NEAR(sizeMm.height, c.squareMm * 9 / 7, 1e-3);

        // At 10 pixels a millimetre, cells are not whole pixels: every pixel well inside a
        // cell, or inside a run of cells of one colour, must be that colour exactly.
        constexpr double kPixelsPerMm = 10;
        const cv::Mat raster = rasterise(svg, kPixelsPerMm, dir);
        ASSERT_EQ(raster.cols, cvCeil(sizeMm.width * kPixelsPerMm));
        const cv::Rect square = inkBox(raster);
        EXPECT_NEAR(square.width, c.squareMm * kPixelsPerMm, 1);
        EXPECT_NEAR(square.height, c.squareMm * kPixelsPerMm, 1);
        // The reference, read as one pixel per cell with the white margin included. For the 30 mm
        // marker a cell covers 30 / 7 * 10 = 42.857 raster pixels.
        const cv::Mat cells = drawMarkerImage(c.id, 1);
        const double cellPixels = c.squareMm / 7 * kPixelsPerMm;
        const auto cellColour = [&](double x, double y) -> int {
            // Floor, not truncation: a point at -1.5 must land in column -1 and be rejected, where
            // a cast to int would put it in column 0.
            const int col = cvFloor(x / cellPixels), row = cvFloor(y / cellPixels);
            if (col < 0 || row < 0 || col >= cells.cols || row >= cells.rows) return -1;
            return cells.at<unsigned char>(row, col);
        };
        int wrong = 0;
        for (int y = 0; y < raster.rows; ++y) {
            for (int x = 0; x < raster.cols; ++x) {
                const int colour = cellColour(x + 0.5, y + 0.5);
                bool interior = colour >= 0;
                // Probes the corners of a 4-pixel square around the pixel's centre. Pixel 42 of a
                // row has its centre at 42.5 and probes 40.5 and 44.5, on either side of the cell
                // edge at 42.857. It is skipped if the two cells differ in colour but checked if
                // they match, which is how a pale seam between equal cells is caught.
                for (const cv::Point2d offset : {cv::Point2d(-2, -2), {2, -2}, {-2, 2}, {2, 2}}) {
                    interior =
                        interior && cellColour(x + 0.5 + offset.x, y + 0.5 + offset.y) == colour;
                }
                // Up to 8 grey levels of difference are let through.
                if (interior && std::abs(raster.at<unsigned char>(y, x) - colour) > 8) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);

        const auto frames =
            scanMarkers({dir.file("marker" + std::to_string(c.id) + "-raster.png")});
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(idsOf(frames[0]), std::vector<int>{c.id});
    }
}

TEST(MarkerPrint, A4PagesHoldMarkersOfTheirPrintedSizeEachReadAndLabelled) {
    const TempDir dir;
    const std::vector<int> ids = {433, 77, 600, 1000, 5, 12, 999, 321};
    std::vector<std::string> arguments = {"--sheet", "A4", "--out", dir.file("sheet.png")};
    for (int id : ids) arguments.push_back(std::to_string(id));
    const ToolResult result = runTool(kArmarker, arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    // 50 mm markers at 300 dpi: two across and three down fit inside the margins.
    const std::vector<std::string> pages = {dir.file("sheet-1.png"), dir.file("sheet-2.png")};
    EXPECT_EQ(result.out, pages[0] + "\n" + pages[1] + "\n");
    // Eight ids fill the first page with six and leave two for the second.
    const size_t onPage[] = {6, 2};

    // A4 at 300 dpi; the black square the multiple of 7 pixels nearest 50 mm.
    const cv::Size pageSize(cvRound(millimetresToPixels(210, 300)),
                            cvRound(millimetresToPixels(297, 300)));
    // 50 mm at 300 dpi gives 7 * 84 = 588 pixels, and the page is 2480 by 3508.
    const int square = 7 * cvRound(millimetresToPixels(50, 300) / 7);
    const int cell = square / 7;
    const auto frames = scanMarkers({"--robust", pages[0], pages[1]});
    ASSERT_EQ(frames.size(), 2u);
    std::multiset<int> read;
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(pages[p]);
        const cv::Mat page = cv::imread(pages[p], cv::IMREAD_GRAYSCALE);
        ASSERT_EQ(page.size(), pageSize);
        const std::vector<PngChunk> chunks = pngChunks(pages[p]);
        ASSERT_GE(chunks.size(), 2u);
        ASSERT_EQ(chunks[1].type, "pHYs");
        EXPECT_EQ(bigEndian(chunks[1].data, 0), 11811u);

        const std::vector<cv::Rect> squares = blackSquares(page, square / 2);
        ASSERT_EQ(squares.size(), onPage[p]);
        for (const cv::Rect& box : squares) {
            EXPECT_EQ(box.size(), cv::Size(square, square)) << box;
            // Its label in the band under its white margin, no wider than the marker.
            const cv::Rect band(box.x - cell, box.br().y + cell, square + 2 * cell,
                                cvRound(millimetresToPixels(8, 300)));
            // Must come before page(band), because OpenCV throws on a region that reaches outside
            // the image.
            ASSERT_TRUE((cv::Rect(cv::Point(), page.size()) & band) == band) << box;
            EXPECT_TRUE(inkBox(page(band)).area() > 0) << "label under " << box;
        }
        // Centres come back in a frame 640 wide, so dividing by 640 / 2480 returns them to page
        // pixels, where the squares were measured.
        const double scale = 640.0 / page.cols;
        ASSERT_EQ(frames[p].size(), onPage[p]);
        for (const ScannedMarker& marker : frames[p]) {
            // Gathered over both pages in a multiset, so a marker read twice fails the comparison
            // as surely as one missed, whatever the order.
            read.insert(marker.id);
            const cv::Point2d centre = marker.center / scale;
            EXPECT_TRUE(
                std::any_of(squares.begin(), squares.end(),
                            [&](const cv::Rect& box) { return cv::Rect2d(box).contains(centre); }))
                << "marker " << marker.id << " on a black square";
        }
    }
    EXPECT_EQ(read, std::multiset<int>(ids.begin(), ids.end()));
}

TEST(MarkerPrint, SvgLetterPageIsInMillimetresWithEveryMarkerRead) {
    const TempDir dir;
    const std::string svg = dir.file("page.svg");
    ASSERT_EQ(runTool(kArmarker,
                      {"--sheet", "letter", "--mm", "40", "--out", svg, "433", "77", "600", "1000"})
                  .status,
              0);
    const cv::Size2d sizeMm = svgSizeInMm(svg);
    EXPECT_EQ(sizeMm, cv::Size2d(215.9, 279.4));
    // Also writes page-raster.png, named after the SVG's stem, which the scan on the next line
    // reads.
    ASSERT_FALSE(rasterise(svg, 4, dir).empty());
    const auto read = scanMarkers({"--robust", dir.file("page-raster.png")});
    ASSERT_EQ(read.size(), 1u);
    const std::vector<int> ids = idsOf(read[0]);
    EXPECT_EQ(std::multiset<int>(ids.begin(), ids.end()), (std::multiset<int>{433, 77, 600, 1000}));
}

// A word after --sheet is its page size or, when it is a number, the first id in its place.
TEST(MarkerPrint, SheetTakesAPageSizeOrTheFirstIdAfterIt) {
    // No page size is given here, so the markers form one row in a single file under the name
    // asked for, without a page number.
    const struct {
        std::vector<std::string> arguments;
        std::vector<int> acrossInOrder;
    } cases[] = {
        {{"--sheet", "433", "77", "600"}, {433, 77, 600}},
        {{"433", "--sheet", "77", "600"}, {433, 77, 600}},
        {{"433", "77", "--sheet", "600"}, {433, 77, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const TempDir dir;
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--side", "200", "--out", dir.file("sheet.png")});
        ASSERT_EQ(runTool(kArmarker, arguments).status, 0);
        const auto frames = scanMarkers({dir.file("sheet.png")});
        ASSERT_EQ(frames.size(), 1u);
        std::vector<ScannedMarker> markers = frames[0];
        // Sorting by x recovers the printed order from left to right, whatever order arscan lists
        // the markers in.
        std::sort(
            markers.begin(), markers.end(),
            [](const ScannedMarker& a, const ScannedMarker& b) { return a.center.x < b.center.x; });
        EXPECT_EQ(idsOf(markers), c.acrossInOrder);
    }
}

TEST(MarkerPrint, RefusesSizesItCannotPrintInOneLineWritingNothing) {
    // Each entry is the arguments and the output name, whose extension matters: --side 300 is
    // accepted for a PNG above but refused for an SVG. "50x" starts with a valid number, so it
    // checks that the whole word must be one. At 0.5 mm and 72 dpi the square is 1.4 pixels,
    // leaving 0.2 for a cell.
    const std::vector<PrintRefusal> cases = {
        {{"--side", "100000", "5"}, "out.png"},
        {{"--side", "7000", "--sheet", "1", "2", "3"}, "out.png"},  // 21000 pixels across
        {{"--chessboard", "100x100", "--side", "300"}, "out.png"},
        {{"--dpi", "0", "5"}, "out.png"},
        {{"--dpi", "-300", "5"}, "out.png"},
        {{"--dpi", "x", "5"}, "out.png"},
        {{"--dpi", "1e9", "5"}, "out.png"},
        {{"--mm", "-5", "5"}, "out.png"},
        {{"--mm", "0", "5"}, "out.png"},
        {{"--mm", "x", "5"}, "out.png"},
        {{"--mm", "50x", "5"}, "out.png"},
        {{"--mm", "1e9", "5"}, "out.svg"},
        {{"--mm", "0.5", "--dpi", "72", "5"}, "out.png"},      // cells of a fifth of a pixel
        {{"--sheet", "A4", "--dpi", "3000", "5"}, "out.png"},  // a 24803x35079 page
        {{"--sheet", "A4", "--mm", "300", "5"}, "out.svg"},    // larger than the page
        {{"--sheet", "A5", "5"}, "out.png"},
        {{"--mm", "50", "--side", "300", "5"}, "out.png"},
        {{"--side", "300", "5"}, "out.svg"},
        {{"--sheet", "1", "2"}, "out.svg"},  // an SVG sheet needs a page
        {{"--chessboard", "9x6"}, "out.svg"},
    };
    expectRefusedWritingNothing(kArmarker, cases);
}

}  // namespace
