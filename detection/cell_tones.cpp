#include "cell_tones.h"

#include <cmath>
#include <utility>

namespace arv::detail {

namespace {

// A border or code cell is read when it lies at least this share of the ink-paper difference
// from the cut; margin cells only need to be on the paper side, since blur from whatever lies
// beyond the paper reaches them.
constexpr float kMinClearance = 0.15f;
// Cells this share of the difference brighter than the paper (a highlight) or darker than the
// ink (something dark on the print) are unknown: neither tone accounts for them.
constexpr float kBeyondPaper = 0.6f;
constexpr float kBeyondInk = 0.6f;

}  // namespace

float sharpened(const Tones& tones, int row, int col) {
    float sum = 0.0f;
    int count = 0;
    for (const auto& [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const float t = tones[row + dr][col + dc];
        if (!std::isnan(t)) sum += t, ++count;
    }
    return count == 0 ? tones[row][col] : 2.0f * tones[row][col] - sum / count;
}

std::optional<bool> readCell(const Tones& tones, int row, int col) {
    const float raw = tones[row][col];
    if (std::isnan(raw) || raw > 1.0f + kBeyondPaper || raw < -kBeyondInk) return std::nullopt;
    const float t = sharpened(tones, row, col);
    if (std::abs(t - 0.5f) < kMinClearance) return std::nullopt;
    return t > 0.5f;
}

}  // namespace arv::detail
