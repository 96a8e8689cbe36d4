#pragma once

#include <array>
#include <optional>

#include "cell_sampling.h"

namespace arv::detail {

// Each sampled cell's grey as a share of the way from the ink (0) to the paper (1) expected where
// it lies, rows and columns as sampled; NaN where it cannot be told.
using Tones = std::array<std::array<float, kSampledCells>, kSampledCells>;

// Blur lets a cell take on tone from its neighbours, so that a lone white cell among black
// ones reads darker than it is. Each cell of the square is judged by its tone pushed away from
// the mean of its four neighbours (a sharpening of the cell grid), of those that can be told.
// The cell must not lie on the grid's outer ring.
float sharpened(const Tones& tones, int row, int col);

// Whether a cell of the border or the code reads as paper (true) or ink, or none when it cannot
// be told: too near the cut, or far brighter than the paper or darker than the ink.
std::optional<bool> readCell(const Tones& tones, int row, int col);

}  // namespace arv::detail
