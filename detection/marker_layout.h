#pragma once

#include "bit_grid.h"

namespace arv::detail {

// Where the cells of a printed marker lie: the 5 by 5 code, a ring of black border around it
// (the black square, 7 by 7), and a ring of white paper margin around that (9 by 9 in all).
// Cells are counted [row][column] from the margin's top-left cell.
constexpr int kMarginCells = 1;
constexpr int kBorderCells = 1;
constexpr int kSquareCells = kBitGridSize + 2 * kBorderCells;
constexpr int kMarkerCells = kSquareCells + 2 * kMarginCells;
// The marker's middle cell, on both axes.
constexpr int kMarkerCentreCell = kMarkerCells / 2;
// The code's first cell on both axes.
constexpr int kCodeOrigin = kMarginCells + kBorderCells;

constexpr bool isMarginCell(int row, int col) {
    return row < kMarginCells || col < kMarginCells || row >= kMarkerCells - kMarginCells ||
           col >= kMarkerCells - kMarginCells;
}
constexpr bool isCodeCell(int row, int col) {
    return row >= kCodeOrigin && col >= kCodeOrigin && row < kCodeOrigin + kBitGridSize &&
           col < kCodeOrigin + kBitGridSize;
}
constexpr bool isBorderCell(int row, int col) {
    return !isMarginCell(row, col) && !isCodeCell(row, col);
}

}  // namespace arv::detail
