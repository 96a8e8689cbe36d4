#pragma once

#include <array>
#include <opencv2/core.hpp>

#include "marker_layout.h"
#include "quad.h"

namespace arv::detail {

// A printed marker seen as cells: the black square is 7 by 7 cells (the border ring and the
// 5 by 5 code), and the white paper margin is one more ring around it, 9 by 9 in all.
constexpr int kSampledCells = kMarkerCells;

// Grey value of every cell, [row][column] from the margin's top-left cell (the one outside
// corner 0 of the square), NaN for cells (nearly) outside the image.
using CellValues = std::array<std::array<float, kSampledCells>, kSampledCells>;

// Samples the cells of the marker whose black square has the given corners: each cell's value
// is the mean of nine points around its centre, kept well inside the cell so that blur from the
// neighbouring cells and small errors of the corners barely reach them.
void sampleCells(const cv::Mat& gray, const Quad& blackSquare, CellValues& cells);

// A cheap first look at a rough outline, before its edges are measured: whether the centres of
// its border ring's cells are clearly darker than those of its margin ring (medians at least
// minContrast apart), as a print's are under any light, and whether the lightest centre of its
// code cells lies at least minLightestCode of the way from the border's grey to the margin's
// (every valid code has white cells; a dark blob's inside stays dark).
bool darkRingInLightRing(const cv::Mat& gray, const Quad& blackSquare, float minContrast,
                         float minLightestCode);

}  // namespace arv::detail
