// Reading a marker's code: the bit grid operations and recognition from canonical images.

#include <gtest/gtest.h>

#include <string>

#include "bit_grid.h"
#include "canonical.h"
#include "identify.h"

using namespace arv::detail;

namespace {

// Grids are written as five rows of '0' and '1' separated by '/', top row first; 'X' stands
// for a cell holding 255, a value recognition never produces, 'U' for an unknown cell and 'C'
// for a covered one.
cv::Mat grid(const std::string& text) {
    cv::Mat cells(kBitGridSize, kBitGridSize, CV_8UC1);
    for (int y = 0; y < kBitGridSize; ++y) {
        for (int x = 0; x < kBitGridSize; ++x) {
            const char c = text.at(y * (kBitGridSize + 1) + x);
            cells.at<uchar>(y, x) = c == 'X'   ? 255
                                    : c == 'U' ? kUnknownCell
                                    : c == 'C' ? kCoveredCell
                                               : c - '0';
        }
    }
    return cells;
}

std::string text(const cv::Mat& cells) {
    std::string rows;
    for (int y = 0; y < cells.rows; ++y) {
        if (y > 0) rows += '/';
        for (int x = 0; x < cells.cols; ++x) rows += cells.at<uchar>(y, x) ? '1' : '0';
    }
    return rows;
}

const std::string kZeros = "00000/00000/00000/00000/00000";
// Rows of words 1, 2, 3, 0, 1: base-4 digits of 433.
const std::string kCode433 = "10111/01001/01110/10000/10111";
const std::string kWhiteBand = "00000/11111/11111/11111/00000";

// A binarised canonical image: 7 by 7 cells of 14 pixels, the code inside a ring of border
// cells, which also covers the two rows and columns beyond the last cell.
cv::Mat canonicalImage(const cv::Mat& code, uchar border) {
    constexpr int kCell = kCanonicalSize / (kBitGridSize + 2);
    cv::Mat image(kCanonicalSize, kCanonicalSize, CV_8UC1, cv::Scalar(border));
    for (int y = 0; y < kBitGridSize; ++y)
        for (int x = 0; x < kBitGridSize; ++x)
            image(cv::Rect((x + 1) * kCell, (y + 1) * kCell, kCell, kCell))
                .setTo(code.at<uchar>(y, x) ? 255 : 0);
    return image;
}

cv::Mat turned(cv::Mat cells, int quarterTurns) {
    for (int i = 0; i < quarterTurns; ++i) cells = rotateBitGrid(cells);
    return cells;
}

}  // namespace

TEST(BitGrid, DistanceCountsCellsToTheNearestWordsAndIdentifierReadsDataCells) {
    const struct {
        std::string rows;
        int distance;
        int identifier;
    } cases[] = {
        {kZeros, 5, 0},
        {"11111/11111/11111/11111/11111", 5, 1023},
        {kCode433, 0, 433},
        {"10000/10000/10000/10000/10000", 0, 0},
        {"01110/01110/01110/01110/01110", 0, 1023},
        {"00111/01001/01110/10000/10111", 1, 433},  // a check cell changed
        {"10111/0X001/01110/10000/10111", 1, 433},  // 255: no word's cell, yet a set data bit
        {kWhiteBand, 5, 252},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bitGridDistance(grid(c.rows)), c.distance) << c.rows;
        EXPECT_EQ(bitGridIdentifier(grid(c.rows)), c.identifier) << c.rows;
    }
}

TEST(BitGrid, EveryIdentifierHasAValidCodeThatReadsBack) {
    for (int id = 0; id <= kMaxMarkerId; ++id) {
        const cv::Mat code = bitGridForIdentifier(id);
        ASSERT_EQ(bitGridDistance(code), 0) << id;
        ASSERT_EQ(bitGridIdentifier(code), id);
    }
}

TEST(BitGrid, RotationTurnsClockwiseIntoANewGrid) {
    const cv::Mat topLeft = grid("10000/00000/00000/00000/00000");
    EXPECT_EQ(text(rotateBitGrid(topLeft)), "00001/00000/00000/00000/00000");
    EXPECT_EQ(text(topLeft), "10000/00000/00000/00000/00000");

    EXPECT_EQ(text(turned(grid(kCode433), 4)), kCode433);

    const cv::Mat band = rotateBitGrid(grid(kWhiteBand));
    EXPECT_EQ(text(band), "01110/01110/01110/01110/01110");
    EXPECT_EQ(bitGridDistance(band), 0);
}

// Up to two unknown cells a row leave its word named by the three known ones. A patch laid over
// the print may cover three cells of one row: its two known cells then name the word unless
// both tell the same bit (cells 0 and 1, or 2 and 3), and no second row may be covered so.
TEST(BitGrid, DecodesRowsWithUnknownCellsOnlyWhileTheKnownOnesNameOneWord) {
    const struct {
        std::string cells;
        bool decoded;  // as 433
    } cases[] = {
        {"10111/0UU01/01110/1000U/U0111", true},
        {"10111/0UUU1/01110/10000/10111", false},
        {"10111/0CCC1/01110/10000/10111", true},
        {"CCC11/01001/01110/10000/10111", true},
        {"10CCC/01001/01110/10000/10111", false},  // words 0 and 1 both agree
        {"10111/01001/01110/10000/CC11C", false},  // words 1 and 3 both agree
        {"CCC11/0CCC1/01110/10000/10111", false},  // two rows covered so
        {"CCC11/01001/0CC10/10000/10111", true},
        {"CCU11/01001/01110/10000/10111", false},  // one of the three not covered
        {"CC01C/01001/01110/10000/10111", false},  // the known cells agree with no word
    };
    for (const auto& c : cases) {
        cv::Mat code;
        const bool decoded = decodeWithUnknownCells(grid(c.cells), code);
        EXPECT_EQ(decoded, c.decoded) << c.cells;
        if (decoded) {
            EXPECT_EQ(text(code), kCode433) << c.cells;
        }
    }
}

TEST(ReadBitGrid, CellIsWhiteWhenMoreThanHalfOfItsPixelsAre) {
    // A cell has 14 x 14 = 196 pixels; the border ring and the last two rows and columns of the
    // image are never read.
    const struct {
        int whitePixels;  // of the top-left code cell
        uchar border;
        std::string expected;
    } cases[] = {
        {98, 0, kZeros},
        {99, 0, "10000/00000/00000/00000/00000"},
        {0, 255, kZeros},
    };
    for (const auto& c : cases) {
        cv::Mat image = canonicalImage(grid(kZeros), c.border);
        cv::Mat cell = image(cv::Rect(14, 14, 14, 14));
        for (int i = 0; i < c.whitePixels; ++i) cell.at<uchar>(i / 14, i % 14) = 255;
        EXPECT_EQ(text(readBitGrid(image)), c.expected) << c.whitePixels << " white pixels";
    }
}

TEST(IdentifyMarkers, TakesTheIdentifierOfTheFirstValidQuarterTurn) {
    const cv::Mat code433 = grid(kCode433);
    const struct {
        const char* name;
        cv::Mat code;
        uchar border;
        int id;
    } cases[] = {
        {"upright, white border", code433, 255, 433},
        {"turned once", turned(code433, 1), 0, 433},
        {"turned twice", turned(code433, 2), 0, 433},
        {"turned three times", turned(code433, 3), 0, 433},
        {"valid after one and after three turns", grid(kWhiteBand), 0, 1023},
        {"valid upright and after two turns", grid("01110/01110/01110/01110/01110"), 0, 1023},
        {"one cell off", grid("10111/01001/01010/10000/10111"), 0, -1},
        {"all black", grid(kZeros), 0, -1},
    };
    const std::vector<cv::Point> corners{{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    for (const auto& c : cases) {
        std::vector<Marker> markers(1);
        markers[0].corners = corners;
        identifyMarkers({canonicalImage(c.code, c.border)}, markers);
        ASSERT_EQ(markers.size(), 1u) << c.name;
        EXPECT_EQ(markers[0].id, c.id) << c.name;
        EXPECT_EQ(markers[0].corners, corners) << c.name;
    }
}

TEST(IdentifyMarkers, WithoutImagesLeavesIdsAlone) {
    std::vector<Marker> markers(1);
    markers[0].id = 5;
    identifyMarkers({}, markers);
    EXPECT_EQ(markers[0].id, 5);
}
