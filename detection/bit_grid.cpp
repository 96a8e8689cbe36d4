/*
 * Converts between a marker's grid of cells and its identifier, with one table of row words behind
 * scoring, decoding and drawing. bitGridIdentifier reads the data cells without checking the
 * others, so its answer means something only for a grid that bitGridDistance scores 0 or
 * decodeWithUnknownCells has filled in.
 */
#include "bit_grid.h"

#include <algorithm>
#include <iterator>

namespace arv::detail {

namespace {

// Cells 1 and 3 of word w hold its two data bits, w's high and low bit.
constexpr unsigned char kRowWords[4][kBitGridSize] = {
    {1, 0, 0, 0, 0},
    {1, 0, 1, 1, 1},
    {0, 1, 0, 0, 1},
    {0, 1, 1, 1, 0},
};

}  // namespace

int bitGridDistance(const cv::Mat& bitGrid) {
    int total = 0;
    for (int y = 0; y < kBitGridSize; ++y) {
        // Any start above 5, the most cells a row can differ in, would do. A row 1 1 0 0 0 is 1
        // cell from word 0 and 2 or more from the rest, so it adds 1.
        int best = 100000;
        for (const auto& word : kRowWords) {
            int count = 0;
            for (int x = 0; x < kBitGridSize; ++x) {
                if (bitGrid.at<unsigned char>(y, x) != word[x]) ++count;
            }
            if (count < best) best = count;
        }
        total += best;
    }
    return total;
}

int bitGridIdentifier(const cv::Mat& bitGrid) {
    int id = 0;
    for (int y = 0; y < kBitGridSize; ++y) {
        // Shifting before each bit puts row 0 on top: rows holding words 0, 0, 0, 1, 2 give binary
        // 0000000110, identifier 6.
        id <<= 1;
        if (bitGrid.at<unsigned char>(y, 1)) id |= 1;
        id <<= 1;
        if (bitGrid.at<unsigned char>(y, 3)) id |= 1;
    }
    return id;
}

cv::Mat rotateBitGrid(cv::Mat bitGrid) {
    cv::Mat rotated(bitGrid.size(), bitGrid.type());
    rotateBitGrid(bitGrid, rotated);
    return rotated;
}

void rotateBitGrid(const cv::Mat& bitGrid, cv::Mat& rotated) {
    for (int i = 0; i < rotated.rows; ++i) {
        for (int j = 0; j < rotated.cols; ++j) {
            // The left column, read from the bottom up, becomes the top row: cell (0, 0) comes
            // from (4, 0). Using cols for the row index relies on a square grid.
            rotated.at<unsigned char>(i, j) = bitGrid.at<unsigned char>(bitGrid.cols - 1 - j, i);
        }
    }
}

bool decodeWithUnknownCells(const cv::Mat& cells, cv::Mat& bitGrid) {
    // On a false return this holds only the rows decoded before the refused one, so it must not be
    // used.
    bitGrid.create(kBitGridSize, kBitGridSize, CV_8UC1);
    int coveredFurther = 0;
    for (int y = 0; y < kBitGridSize; ++y) {
        const unsigned char* row = cells.ptr(y);
        const auto unknown = std::count_if(row, row + kBitGridSize,
                                           [](unsigned char v) { return v >= kUnknownCell; });
        const auto covered = std::count(row, row + kBitGridSize, kCoveredCell);
        const bool further = unknown > kMaxUnknownCellsPerRow;
        // The count is raised last, so only rows with exactly three unknown cells, all covered,
        // use up the allowance; a second such row refuses the grid.
        if (further && (unknown > kMaxCoveredCellsPerRow || covered != unknown ||
                        ++coveredFurther > kMaxRowsCoveredFurther))
            return false;
        const auto agrees = [row](const unsigned char* word) {
            for (int x = 0; x < kBitGridSize; ++x)
                if (row[x] < kUnknownCell && row[x] != word[x]) return false;
            return true;
        };
        // Words three cells apart cannot both agree with three known cells; with two known
        // cells they may.
        const auto word = std::find_if(std::begin(kRowWords), std::end(kRowWords), agrees);
        // With cells 0 and 1 known as 1 0, words 0 and 1 both fit and the row is refused; with
        // cells 0 and 2 known as 1 1, only word 1 fits.
        if (word == std::end(kRowWords) ||
            (further && std::find_if(word + 1, std::end(kRowWords), agrees) != std::end(kRowWords)))
            return false;
        std::copy(*word, *word + kBitGridSize, bitGrid.ptr(y));
    }
    return true;
}

cv::Mat bitGridForIdentifier(int id) {
    cv::Mat grid(kBitGridSize, kBitGridSize, CV_8UC1);
    for (int y = 0; y < kBitGridSize; ++y) {
        // The inverse of bitGridIdentifier: for id 6, row 3 takes (6 >> 2) & 3 = 1 and row 4 takes
        // 2. Bits above the tenth are dropped, so 1024 would draw the same grid as 0.
        const int word = (id >> (2 * (kBitGridSize - 1 - y))) & 3;
        for (int x = 0; x < kBitGridSize; ++x) grid.at<unsigned char>(y, x) = kRowWords[word][x];
    }
    return grid;
}

}  // namespace arv::detail
