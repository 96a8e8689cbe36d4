#pragma once

#include <array>
#include <optional>

#include "cell_sampling.h"
#include "cell_tones.h"
#include "marker_light.h"

namespace arv::detail {

// A highlight over a marker: light that the print's surface reflects like a mirror adds to what
// its ink and paper reflect, brightest at one point and falling off smoothly around it, so that
// ink near it reads as grey or even as paper. It is modelled as a round Gaussian of grey levels
// added to the ink and paper the light gives, fitted to the cells: the ring cells, whose tone
// the print fixes, and the code cells, each of which may be ink or paper.
class MarkerGlow {
  public:
    // The glow that best accounts for the cells' light beyond what the light gives, or none when
    // no cell is lit beyond it.
    static std::optional<MarkerGlow> fit(const CellValues& cells, const MarkerLight& light);

    // Grey levels the glow adds at a cell, [row][column] as sampled, and how far that may be off.
    float at(int row, int col) const;
    float error(int row, int col) const;
    // Finds the code cells that the glow makes paper near a lit cell but that could as well be
    // ink under another glow, accounting for the cells about as well (a glow too small to light
    // the cells around, or centred elsewhere); costly, so only for a reading worth keeping.
    // Cells whose tone with the glow taken off (tones) is unknown already are not tried: their
    // being ambiguous could change nothing.
    void findAmbiguousCells(const CellValues& cells, const MarkerLight& light, const Tones& tones);
    bool ambiguous(int row, int col) const { return ambiguous_[row][col]; }

  private:
    // Centre (column, row, in cells from the centre of cell 0, 0), sigma (cells), peak (grey
    // levels), the robust spread of the cells about the fit (grey levels) and the fit's cost.
    double col_ = 0, row_ = 0, sigma_ = 1, peak_ = 0, spread_ = 0, cost_ = 0;
    std::array<std::array<bool, kSampledCells>, kSampledCells> ambiguous_{};
    friend struct GlowFit;
};

}  // namespace arv::detail
