#pragma once

#include <opencv2/core.hpp>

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
