#include "code_verification.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "bit_grid.h"
#include "marker_glow.h"
#include "marker_light.h"
#include "median.h"

namespace {

// Ink and paper must differ by at least this many grey levels at the marker's centre, and where
// part of the square lies beyond the frame, by at least this share of the paper's grey: a
// square seen only in part is guessed in more ways (how far it goes on), and a dim patch of a
// photo cut into cells then reads as a code far more often than a clear print.
constexpr float kMinContrast = 12.0f;
constexpr float kMinPartlySeenContrast = 0.5f;
// A border or code cell is read when it lies at least this share of the ink-paper difference
// from the cut; margin cells only need to be on the paper side, since blur from whatever lies
// beyond the paper reaches them.
constexpr float kMinClearance = 0.15f;
// Cells this share of the difference brighter than the paper (a highlight) or darker than the
// ink (something dark on the print) are unknown: neither tone accounts for them. So are cells
// saturated (their mean this bright) where the paper is clearly darker: under a highlight, ink
// reads as paper.
constexpr float kBeyondPaper = 0.6f;
constexpr float kBeyondInk = 0.6f;
constexpr float kSaturated = 250.0f;
constexpr float kWhite = 255.0f;
// Cells saturated, or this much brighter than the paper (1 is the paper), are lit by a
// highlight, and so may be those around them: all are unknown.
constexpr float kHighlightTone = 2.0f;
constexpr float kUnsaturatedPaper = 235.0f;
// The code's black cells may differ from the border's ink by this share of the difference:
// blur lightens black cells that lie among white ones.
constexpr float kMaxInkDifference = 0.35f;
// The code's lightest white cell must lie at least this share of the way from the ink to the
// paper: every valid code has white cells, and those that touch another white cell keep most
// of their tone under blur, while a dark patch cut into cells shows only faint light ones.
constexpr float kMinLightestCodeTone = 0.7f;
// Of the 24 border cells, at most this many may be unknown, and of those at most this many
// for a tone between ink and paper rather than for lying beyond the frame or under a highlight
// or a shadow's edge: a square guessed a fraction of a cell too large or too small puts its
// border ring across the ink's edge. Each of the border's four sides must show this many cells
// of ink, so that no side of the square can be guessed a row of cells too far in or out where
// the frame's edge hides the margin beyond it (the code's rows are valid words whichever rows
// are read). Of the margin's cells, at least this many must be in the image; of the 25 code
// cells, at most this many unknown.
constexpr int kMaxUnknownBorderCells = 8;
constexpr int kMaxBetweenToneBorderCells = 2;
constexpr int kMinInkCellsPerBorderSide = 2;
constexpr int kMinMarginCells = 12;
constexpr int kMaxUnknownCodeCells = 6;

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

using Tones = std::array<std::array<float, kSampledCells>, kSampledCells>;
using CellMask = std::array<std::array<bool, kSampledCells>, kSampledCells>;

// The ink and paper a cell may show, each anywhere in a range: where a shadow's edge crosses the
// cell, the light of either side; under a highlight, its glow added, known only so far.
struct ToneRanges {
    float inkLow, inkHigh, paperLow, paperHigh;
};

ToneRanges acrossShadowEdge(const MarkerLight& light, int row, int col) {
    ToneRanges r;
    std::tie(r.inkLow, r.inkHigh) =
        std::minmax({light.ink(row, col, false), light.ink(row, col, true)});
    std::tie(r.paperLow, r.paperHigh) =
        std::minmax({light.paper(row, col, false), light.paper(row, col, true)});
    return r;
}

// The tone of a cell whose ink and paper lie in ranges: 0 anywhere in the ink's range, 1
// anywhere in the paper's, running from 0 to 1 between the brightest ink and the darkest
// paper, and beyond as far again past the outer ones. NaN where the ranges leave no clear gap.
float toneBetween(float value, const ToneRanges& r) {
    const float gap = r.paperLow - r.inkHigh;
    if (gap < kMinContrast) return std::numeric_limits<float>::quiet_NaN();
    if (value < r.inkLow) return (value - r.inkLow) / gap;
    if (value > r.paperHigh) return 1.0f + (value - r.paperHigh) / gap;
    return std::clamp((value - r.inkHigh) / gap, 0.0f, 1.0f);
}

// Each cell's grey as a share of the way from the ink to the paper expected where it lies; NaN
// where nothing can be told from it: outside the image, saturated.
Tones normalised(const CellValues& cells, const MarkerLight& light) {
    Tones tones;
    std::array<std::array<bool, kSampledCells>, kSampledCells> lit{};
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            const float ink = light.ink(row, col), paper = light.paper(row, col);
            const bool saturated = cells[row][col] >= kSaturated && paper < kUnsaturatedPaper;
            tones[row][col] = saturated ? std::numeric_limits<float>::quiet_NaN()
                              : light.acrossShadowEdge(row, col)
                                  ? toneBetween(cells[row][col], acrossShadowEdge(light, row, col))
                                  : (cells[row][col] - ink) / (paper - ink);
            lit[row][col] = saturated || tones[row][col] > kHighlightTone;
        }
    }
    // A highlight is brightest at its centre and falls off around it: where a cell shows more
    // light than the paper, its neighbours' ink may be lit into paper's tone too.
    Tones halo = tones;
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            if (!lit[row][col]) continue;
            for (int r = std::max(row - 1, 0); r <= std::min(row + 1, kSampledCells - 1); ++r)
                for (int c = std::max(col - 1, 0); c <= std::min(col + 1, kSampledCells - 1); ++c)
                    halo[r][c] = std::numeric_limits<float>::quiet_NaN();
        }
    }
    return halo;
}

// The glow of a highlight over the marker. None when nothing points to one (no cell saturated,
// far brighter than the paper, or a border cell lighter than the cut), when the light leaves a
// margin cell darker than the cut or part of the marker beyond the frame (a glow only adds
// light, and its fit wants the whole marker).
std::optional<MarkerGlow> glowOver(const CellValues& cells, const MarkerLight& light,
                                   const Tones& plain) {
    bool lit = false;
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            const float v = cells[row][col], t = plain[row][col];
            if (std::isnan(v) || (isMarginCell(row, col) && t <= 0.5f)) return std::nullopt;
            lit = lit || v >= kSaturated || t > kHighlightTone ||
                  (isBorderCell(row, col) && t > 0.5f);
        }
    }
    return lit ? MarkerGlow::fit(cells, light) : std::nullopt;
}

// The tones with the glow taken off. A cell cannot be told where the glow is so bright that ink
// would be saturated too, so uncertain that ink and paper overlap, or where another glow could
// make it ink; a saturated cell is paper only where the glow saturates paper but not ink.
Tones withoutGlow(const CellValues& cells, const MarkerLight& light, const MarkerGlow& glow) {
    constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
    Tones tones;
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            ToneRanges r = light.acrossShadowEdge(row, col)
                               ? acrossShadowEdge(light, row, col)
                               : ToneRanges{light.ink(row, col), light.ink(row, col),
                                            light.paper(row, col), light.paper(row, col)};
            const float g = glow.at(row, col), e = glow.error(row, col);
            float& tone = tones[row][col];
            if (glow.ambiguous(row, col)) {
                tone = kUnknown;
            } else if (cells[row][col] >= kSaturated) {
                const bool paper =
                    r.paperHigh + g + e >= kSaturated && r.inkHigh + g + e < kSaturated;
                tone = paper ? 1.0f : kUnknown;
            } else {
                r.inkLow += g - e, r.inkHigh += g + e;
                r.paperLow = std::min(r.paperLow + g - e, kWhite);
                r.paperHigh = std::min(r.paperHigh + g + e, kWhite);
                tone = r.inkHigh >= kSaturated ? kUnknown : toneBetween(cells[row][col], r);
            }
        }
    }
    return tones;
}

// Blur lets a cell take on tone from its neighbours, so that a lone white cell among black
// ones reads darker than it is. Each cell of the square is judged by its tone pushed away from
// the mean of its four neighbours (a sharpening of the cell grid), of those that can be told.
float sharpened(const Tones& tones, int row, int col) {
    float sum = 0.0f;
    int count = 0;
    for (const auto& [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const float t = tones[row + dr][col + dc];
        if (!std::isnan(t)) sum += t, ++count;
    }
    return count == 0 ? tones[row][col] : 2.0f * tones[row][col] - sum / count;
}

// The cell's tone, or none when it cannot be told.
std::optional<bool> readCell(const Tones& tones, int row, int col) {
    const float raw = tones[row][col];
    if (std::isnan(raw) || raw > 1.0f + kBeyondPaper || raw < -kBeyondInk) return std::nullopt;
    const float t = sharpened(tones, row, col);
    if (std::abs(t - 0.5f) < kMinClearance) return std::nullopt;
    return t > 0.5f;
}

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

// The cells a patch laid over the print from outside hides, as far as the tones tell; none
// when the margin or the border shows it covered in more than one run, or the margin in too
// many cells. Only a marker seen whole and with no highlight is looked at so: where the frame
// cuts the square, its border's ink is what tells how far the square goes on, and a highlight
// lights ink into paper's tone from the print's edge in as a light finger would.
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

// Whether two readings of the code cells read some cell as black and white (cells unknown or
// covered in either aside).
bool disagree(const cv::Mat& a, const cv::Mat& b) {
    for (int row = 0; row < kBitGridSize; ++row)
        for (int col = 0; col < kBitGridSize; ++col) {
            const uchar x = a.at<uchar>(row, col), y = b.at<uchar>(row, col);
            if (x < kUnknownCell && y < kUnknownCell && x != y) return true;
        }
    return false;
}

// Whether the tones read as a marker's, and the reading.
bool verifyTones(const CellValues& cells, const MarkerLight& light, const Tones& tones,
                 CodeReading& reading) {
    const int centre = kMarkerCentreCell;
    const std::optional<CellMask> covered = coveredCells(cells, tones);
    if (!covered) return false;

    int marginCells = 0, unknownBorder = 0, betweenToneBorder = 0, unknownCode = 0, outside = 0;
    std::array<int, 4> inkPerSide{};  // top, right, bottom, left
    float clearance = 1.0f;
    reading.cells.create(kBitGridSize, kBitGridSize, CV_8UC1);
    std::vector<float> codeInk;
    float lightestCode = -std::numeric_limits<float>::infinity();
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            const float t = tones[row][col];
            if (isMarginCell(row, col)) {
                if (std::isnan(t) || (*covered)[row][col]) continue;
                ++marginCells;
                if (t <= 0.5f) return false;
                continue;
            }
            const std::optional<bool> white =
                (*covered)[row][col] ? std::nullopt : readCell(tones, row, col);
            outside += std::isnan(cells[row][col]);
            if (white) clearance = std::min(clearance, std::abs(sharpened(tones, row, col) - 0.5f));
            if (isBorderCell(row, col)) {
                if (white == true) return false;
                unknownBorder += !white;
                betweenToneBorder += !white && !std::isnan(t) && !(*covered)[row][col];
                if (white == false) {
                    const int first = kMarginCells, last = kMarkerCells - 1 - kMarginCells;
                    inkPerSide[0] += row == first, inkPerSide[1] += col == last;
                    inkPerSide[2] += row == last, inkPerSide[3] += col == first;
                }
                continue;
            }
            unsigned char& code = reading.cells.at<uchar>(row - kCodeOrigin, col - kCodeOrigin);
            code = white ? *white : (*covered)[row][col] ? kCoveredCell : kUnknownCell;
            unknownCode += !white;
            if (white == false) codeInk.push_back(t);
            if (white == true) lightestCode = std::max(lightestCode, t);
        }
    }
    if (marginCells < kMinMarginCells || unknownBorder > kMaxUnknownBorderCells ||
        betweenToneBorder > kMaxBetweenToneBorderCells || unknownCode > kMaxUnknownCodeCells ||
        *std::min_element(inkPerSide.begin(), inkPerSide.end()) < kMinInkCellsPerBorderSide)
        return false;
    // The border and the code's black cells are printed with the same ink. Every valid code
    // has black cells, and white ones.
    if (codeInk.empty() || lightestCode < kMinLightestCodeTone ||
        std::abs(median(codeInk)) > kMaxInkDifference)
        return false;
    const float paper = light.paper(centre, centre);
    if (outside > 0 && paper - light.ink(centre, centre) < kMinPartlySeenContrast * paper)
        return false;
    reading.clearance = clearance;
    reading.unclearCells = unknownBorder + unknownCode - outside;
    reading.covered = std::any_of(covered->begin(), covered->end(), [](const auto& row) {
        return std::find(row.begin(), row.end(), true) != row.end();
    });
    return true;
}

}  // namespace

bool readVerifiedCode(const CellValues& cells, CodeReading& reading) {
    const std::optional<MarkerLight> light = MarkerLight::fit(cells);
    if (!light) return false;
    const int centre = kMarkerCentreCell;
    if (light->paper(centre, centre) - light->ink(centre, centre) < kMinContrast) return false;
    // Tones against the light alone, where a highlight leaves its surroundings unknown, and
    // with a highlight's glow taken off. The reading with the glow off is kept when it leaves
    // fewer cells unclear and agrees with the other on every cell that both read.
    const Tones tones = normalised(cells, *light);
    const bool plain = verifyTones(cells, *light, tones, reading);
    // A glow could explain a light finger's cells as lit ink: what a finger covers stays so.
    if (plain && reading.covered) return true;
    std::optional<MarkerGlow> glow = glowOver(cells, *light, tones);
    CodeReading lit;
    if (!glow || !verifyTones(cells, *light, withoutGlow(cells, *light, *glow), lit) ||
        (plain && reading.unclearCells <= lit.unclearCells))
        return plain;
    // Cells that another glow would make ink only add unknown cells.
    glow->findAmbiguousCells(cells, *light);
    if (!verifyTones(cells, *light, withoutGlow(cells, *light, *glow), lit)) return plain;
    if (plain && (reading.unclearCells <= lit.unclearCells || disagree(reading.cells, lit.cells)))
        return true;
    reading = lit;
    return true;
}
