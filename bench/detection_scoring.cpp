/*
 * Matches detections to true markers by id and centre, then adds the outcome to a tally that the
 * caller carries from frame to frame. Corner errors are taken only at a marker's first match,
 * under the corner pairing that the detector's order allows.
 */
#include "detection_scoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "bit_grid.h"

using namespace arv::detail;

namespace {

// Quarter turns (0 included) under which a marker's code reads as itself: its printed
// top-left cannot be told from those turns of it, whatever the detector.
std::vector<int> selfTurns(int id) {
    std::vector<int> turns = {0};
    cv::Mat grid = bitGridForIdentifier(id);
    for (int turn = 1; turn < 4; ++turn) {
        // The grid turns cumulatively, so turn counts quarter turns from the start; a code that
        // repeats only after a half turn gives {0, 2}.
        grid = rotateBitGrid(grid);
        if (bitGridDistance(grid) == 0 && bitGridIdentifier(grid) == id) turns.push_back(turn);
    }
    return turns;
}

// The four corner errors of the best allowed pairing of found corners with true ones.
std::array<double, 4> cornerErrors(const TrueMarker& truth, const MarkerQuad& found,
                                   CornerOrder order) {
    std::vector<std::pair<int, int>> pairings;  // (shift, direction)
    if (order == CornerOrder::Printed) {
        for (int turn : selfTurns(truth.id)) pairings.push_back({turn, 1});
    } else {
        // With no known starting corner or winding, all eight pairings compete.
        for (int shift = 0; shift < 4; ++shift) {
            pairings.push_back({shift, 1});
            pairings.push_back({shift, -1});
        }
    }
    std::array<double, 4> best{};
    double bestSum = std::numeric_limits<double>::infinity();
    for (const auto& [shift, direction] : pairings) {
        std::array<double, 4> errors{};
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) {
            // Adding 4 keeps the index from going negative: shift 1, direction -1 visits found
            // corners 1, 0, 3, 2.
            errors[k] = cv::norm(found[(shift + direction * k + 4) % 4] - truth.corners[k]);
            sum += errors[k];
        }
        if (sum < bestSum) {
            bestSum = sum;
            best = errors;
        }
    }
    return best;
}

cv::Point2f centre(const MarkerQuad& quad) {
    return (quad[0] + quad[1] + quad[2] + quad[3]) / 4.0f;
}

}  // namespace

bool detects(const Found& found, const TrueMarker& truth) {
    // The 2 px floor applies up to a side of 20 px; a side of 60 allows 6 px.
    return found.id == truth.id &&
           cv::norm(centre(found.corners) - truth.centre) <= std::max(2.0, 0.1 * truth.side);
}

FrameScore scoreFrame(const std::vector<TrueMarker>& truth, const std::vector<Found>& found,
                      CornerOrder order, Tally& tally, double cornerErrorMinSide) {
    FrameScore score{std::vector<bool>(truth.size(), false),
                     std::vector<bool>(found.size(), false)};
    for (size_t d = 0; d < found.size(); ++d) {
        for (size_t t = 0; t < truth.size(); ++t) {
            const TrueMarker& marker = truth[t];
            if (!detects(found[d], marker)) continue;
            score.detectionCorrect[d] = true;
            // A second detection of the same marker is correct but adds nothing.
            if (score.truthFound[t]) break;
            score.truthFound[t] = true;
            ++tally.found;
            if (marker.side >= cornerErrorMinSide) {
                for (double e : cornerErrors(marker, found[d].corners, order))
                    tally.cornerErrors.push_back(e);
            }
            break;
        }
        // A repeated detection counts neither as found nor as wrong, so the two can sum to less
        // than the detections.
        if (!score.detectionCorrect[d]) ++tally.wrong;
    }
    tally.markers += static_cast<long>(truth.size());
    ++tally.frames;
    return score;
}

// Takes a copy because nth_element reorders it. The rank is rounded down and capped at the last
// index: of four values, share 0.5 picks index 2 and share 1 picks index 3.
double percentile(std::vector<double> values, double share) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    const size_t rank = std::min(values.size() - 1, static_cast<size_t>(share * values.size()));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(rank), values.end());
    return values[rank];
}
