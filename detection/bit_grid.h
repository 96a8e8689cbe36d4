#pragma once

#include <opencv2/core.hpp>

namespace arv::detail {

// A marker's code: 5 by 5 cells, 1 for white and 0 for black, row 0 at the top. Every row of
// a valid code is one of four five-cell words; cells 1 and 3 of a row carry two data bits.
constexpr int kBitGridSize = 5;
constexpr int kMaxMarkerId = 1023;

// Sum over the rows of the cell count that separates each row from its nearest word;
// 0 means the grid is a valid code.
int bitGridDistance(const cv::Mat& bitGrid);

// The ten data bits, first row most significant.
int bitGridIdentifier(const cv::Mat& bitGrid);

// The grid turned clockwise by a quarter turn, in a new buffer.
cv::Mat rotateBitGrid(cv::Mat bitGrid);

// The same into rotated, a grid of the same size and type (not bitGrid itself).
void rotateBitGrid(const cv::Mat& bitGrid, cv::Mat& rotated);

// The valid code whose identifier is id (0..kMaxMarkerId), as printed on a marker.
cv::Mat bitGridForIdentifier(int id);

// A code cell that could not be read, in a grid of cells read as 0 (black), 1 (white) or this.
constexpr unsigned char kUnknownCell = 2;
// Each row holds a word among four at least three cells apart from each other, so a row with
// up to this many unknown cells still names one word if its known cells all agree with it.
constexpr int kMaxUnknownCellsPerRow = 2;

// A code cell hidden by something laid over the print (a finger): unknown as well. Such a patch
// may hide three cells of one row; the row's two known cells still name one word when they
// are not cells 0 and 1 (which tell the same bit) or 2 and 3 (likewise).
constexpr unsigned char kCoveredCell = 3;
// Of a grid's rows, at most this many may have that many covered cells, and no other unknown.
constexpr int kMaxRowsCoveredFurther = 1;
constexpr int kMaxCoveredCellsPerRow = 3;

// The valid code whose words agree with every known cell of cells (5 by 5, CV_8UC1, values as
// above), row by row; false when a row has more unknown cells than that, or its known cells
// agree with no word or, in a row covered further, with more than one. Unknown cells take
// their word's value.
bool decodeWithUnknownCells(const cv::Mat& cells, cv::Mat& bitGrid);

}  // namespace arv::detail
