#include "covered_cells.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "bit_grid.h"
#include "marker_layout.h"

namespace arv::detail {

namespace {

// Something laid over the print from outside it (a finger) hides a patch that reaches in across
// the margin and the border. Margin cells on the ink's side of the cut (this tone or below)
// and border cells that read as paper, either of which refuses a marker that nothing covers,
// are covered; so are the border cells inward of covered margin cells, the code cells inward
// of covered border cells, and the code cells next to covered cells whose tone lies this far
// from both the ink's (0) and the paper's (1). At most this many margin cells may be covered,
// and the covered cells of each ring must lie in one run: a finger crosses the print's edge
// once.
constexpr float kCoveredPaper = 0.5f;
constexpr float kCoveredCodeTone = 0.1f;
constexpr int kMaxCoveredMarginCells = 8;
// Paper this far below its tone (1) is dimmed, as a light finger dims it.
constexpr float kDimmedPaper = 0.9f;
// A cell this much lighter than the paper (1) shows a highlight, not a finger: the print is
// then read as if nothing covered it.
constexpr float kLighterThanCovered = 1.1f;

// The cells of the ring (margin or border) at `inset` cells from the outside, clockwise from
// its top-left cell.
std::vector<std::pair<int, int>> ringCells(int inset) {
    std::vector<std::pair<int, int>> ring;
    const int last = kSampledCells - 1 - inset;
    for (int c = inset; c < last; ++c) ring.emplace_back(inset, c);
    for (int r = inset; r < last; ++r) ring.emplace_back(r, last);
    for (int c = last; c > inset; --c) ring.emplace_back(last, c);
    for (int r = last; r > inset; --r) ring.emplace_back(r, inset);
    return ring;
}

// The cell of the next ring inward from a cell of the ring at `inset`: straight in from a
// side's cell, diagonally in from a corner's.
std::pair<int, int> inward(int row, int col, int inset) {
    const auto in = [&](int v) { return std::clamp(v, inset + 1, kSampledCells - 2 - inset); };
    return {in(row), in(col)};
}

// The runs of consecutive cells of a ring that are marked.
int markedRuns(const std::vector<std::pair<int, int>>& ring, const CellMask& marked) {
    int runs = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto [r, c] = ring[i];
        const auto [pr, pc] = ring[(i + ring.size() - 1) % ring.size()];
        runs += marked[r][c] && !marked[pr][pc];
    }
    return runs;
}

}  // namespace

std::optional<CellMask> coveredCells(const CellValues& cells, const Tones& tones) {
    CellMask covered{};
    for (int r = 0; r < kSampledCells; ++r)
        for (int c = 0; c < kSampledCells; ++c)
            if (std::isnan(cells[r][c]) || std::isnan(tones[r][c]) ||
                tones[r][c] > kLighterThanCovered)
                return covered;
    const std::vector<std::pair<int, int>> margin = ringCells(0), border = ringCells(kMarginCells);
    int count = 0;
    for (const auto& [r, c] : margin) {
        if (std::isnan(tones[r][c]) || tones[r][c] > kCoveredPaper) continue;
        covered[r][c] = true, ++count;
        const auto [ir, ic] = inward(r, c, 0);
        covered[ir][ic] = true;
    }
    // A border cell that reads as paper is covered where the margin next to it is dimmed too,
    // as a finger dims it: a white cell printed in the border, next to clean paper, is no
    // marker's.
    const auto dimmedMarginNext = [&](int r, int c) {
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc)
                if (isMarginCell(r + dr, c + dc) && tones[r + dr][c + dc] < kDimmedPaper)
                    return true;
        return false;
    };
    for (const auto& [r, c] : border) {
        if (readCell(tones, r, c) == true && dimmedMarginNext(r, c)) covered[r][c] = true;
        if (!covered[r][c]) continue;
        const auto [ir, ic] = inward(r, c, kMarginCells);
        covered[ir][ic] = true;
    }
    if (count > kMaxCoveredMarginCells || markedRuns(margin, covered) > 1 ||
        markedRuns(border, covered) > 1)
        return std::nullopt;
    // Grown over the code cells next to covered ones whose tone is neither ink's nor paper's.
    const auto unclean = [&](int r, int c) {
        const float t = tones[r][c];
        return !std::isnan(t) && std::abs(t) > kCoveredCodeTone &&
               std::abs(t - 1.0f) > kCoveredCodeTone;
    };
    for (bool grown = true; grown;) {
        grown = false;
        for (int r = kCodeOrigin; r < kCodeOrigin + kBitGridSize; ++r)
            for (int c = kCodeOrigin; c < kCodeOrigin + kBitGridSize; ++c) {
                if (covered[r][c] || !unclean(r, c)) continue;
                bool next = false;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) next = next || covered[r + dr][c + dc];
                if (next) covered[r][c] = grown = true;
            }
    }
    return covered;
}

}  // namespace arv::detail
