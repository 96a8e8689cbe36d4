#include "code_verification.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "bit_grid.h"
#include "cell_tones.h"
#include "covered_cells.h"
#include "marker_glow.h"
#include "marker_light.h"
#include "median.h"

namespace arv::detail {

namespace {

// Ink and paper must differ by at least this many grey levels at the marker's centre, and where
// part of the square lies beyond the frame, by at least this share of the paper's grey: a
// square seen only in part is guessed in more ways (how far it goes on), and a dim patch of a
// photo cut into cells then reads as a code far more often than a clear print.
constexpr float kMinContrast = 12.0f;
constexpr float kMinPartlySeenContrast = 0.5f;
// Cells saturated (their mean this bright) where the paper is clearly darker are unknown: under a
// highlight, ink reads as paper.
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

// How clearly a cell's tone shows what it was read as (paper or ink): its distance from the cut
// on that side, as a share of half the ink-paper difference, capped at 1; 0 on the other side
// (where only the sharpening against its neighbours' blur took it across).
float toneMargin(float tone, bool white) {
    return std::clamp(2.0f * (white ? tone - 0.5f : 0.5f - tone), 0.0f, 1.0f);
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
    float clearance = 1.0f, confidence = 1.0f;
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
            confidence = std::min(confidence, white ? toneMargin(t, *white) : 0.0f);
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
    reading.confidence = confidence;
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
    // And a reading with no cell unclear stays whatever the glow's would be: it is kept unless
    // that leaves fewer unclear.
    if (plain && (reading.covered || reading.unclearCells == 0)) return true;
    std::optional<MarkerGlow> glow = glowOver(cells, *light, tones);
    if (!glow) return plain;
    const Tones unlit = withoutGlow(cells, *light, *glow);
    CodeReading lit;
    if (!verifyTones(cells, *light, unlit, lit) ||
        (plain && reading.unclearCells <= lit.unclearCells))
        return plain;
    // Cells that another glow would make ink only add unknown cells.
    glow->findAmbiguousCells(cells, *light, unlit);
    if (!verifyTones(cells, *light, withoutGlow(cells, *light, *glow), lit)) return plain;
    if (plain && (reading.unclearCells <= lit.unclearCells || disagree(reading.cells, lit.cells)))
        return true;
    reading = lit;
    return true;
}

}  // namespace arv::detail
