#pragma once

#include <array>
#include <optional>

#include "cell_sampling.h"
#include "cell_tones.h"

namespace arv::detail {

using CellMask = std::array<std::array<bool, kSampledCells>, kSampledCells>;

// The cells a patch laid over the print from outside hides, as far as the tones tell; none
// when the margin or the border shows it covered in more than one run, or the margin in too
// many cells. Only a marker seen whole and with no highlight is looked at so: where the frame
// cuts the square, its border's ink is what tells how far the square goes on, and a highlight
// lights ink into paper's tone from the print's edge in as a light finger would.
std::optional<CellMask> coveredCells(const CellValues& cells, const Tones& tones);

}  // namespace arv::detail
