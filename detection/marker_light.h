#pragma once

#include <optional>

#include "cell_sampling.h"

namespace arv::detail {

// How the light falls across one marker, fitted from the cells whose tone the print fixes: the
// black border ring is ink and the margin ring paper. Light multiplies what the print reflects,
// so in logarithms the ink of every cell lies on one plane and the paper on a parallel one a
// constant step above it (a lamp's or a window's fall-off across the marker); a hard shadow's
// edge across the marker lowers both on one side of a line. Cells the model cannot account for
// (a highlight, a finger on the print) are left out of the fit, so they do not bend it.
class MarkerLight {
  public:
    // The light, or none when too few ring cells agree on one.
    static std::optional<MarkerLight> fit(const CellValues& cells);

    // Expected grey levels of ink and of paper at a cell, [row][column] as sampled.
    float ink(int row, int col) const;
    float paper(int row, int col) const;
    // The same in the light of one side of the shadow's edge (farSide: the side its step
    // applies to) wherever the cell lies: a cell across the edge holds light of both sides.
    float ink(int row, int col, bool farSide) const;
    float paper(int row, int col, bool farSide) const;
    // Whether the cell lies across a shadow's edge, so that it may hold the light of either side.
    bool acrossShadowEdge(int row, int col) const;

  private:
    // log ink = a + b·u + c·w (+ shadowStep on the line's far side), log paper = log ink +
    // paperStep; u, w are the cell's column and row from the centre, in half-widths.
    double a_ = 0, b_ = 0, c_ = 0, paperStep_ = 0;
    double shadowStep_ = 0;
    // The shadow's edge: points (u, w) with normal·(u, w) > offset are on its far side.
    double normalU_ = 0, normalW_ = 0, offset_ = 0;

    double logInk(int row, int col, bool farSide) const;
    double shadowSide(int row, int col) const;
    friend struct LightFit;
};

}  // namespace arv::detail
