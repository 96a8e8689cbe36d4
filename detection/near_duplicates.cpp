/*
 * Thins out candidates that outline the same square: close pairs are collected by index first,
 * then the loser of each is marked, and the unmarked ones are copied out in input order.
 */
#include "near_duplicates.h"

#include <cmath>
#include <utility>

namespace arv::detail {

namespace {

// Corners are matched by index, so both markers need at least four.
float meanSquaredCornerDistance(const Marker& a, const Marker& b) {
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const cv::Point d = a.corners[k] - b.corners[k];
        sum += static_cast<float>(d.dot(d));
    }
    return sum / 4.0f;
}

}  // namespace

float measurePerimeter(Marker& marker) {
    float sum = 0.0f;
    for (size_t k = 0; k + 1 < marker.corners.size(); ++k) {
        const cv::Point p1 = marker.corners[k];
        const cv::Point p2 = marker.corners[k + 1];
        const cv::Point edge = p2 - p1;
        sum = static_cast<float>(static_cast<double>(sum) +
                                 std::sqrt(static_cast<double>(edge.dot(edge))));
    }
    marker.perimeter = sum;
    return sum;
}

void removeNearDuplicates(std::vector<Marker>& candidates, std::vector<Marker>& result) {
    const int n = static_cast<int>(candidates.size());
    std::vector<std::pair<int, int>> tooNearCandidates;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            // Four corners each 10 pixels off give 400 / 4 = 100, which just escapes being a pair.
            if (meanSquaredCornerDistance(candidates[i], candidates[j]) < 100.0f)
                tooNearCandidates.emplace_back(i, j);
        }
    }

    std::vector<bool> removalMask(n, false);
    // A marker already marked still competes: with lengths 50, 60, 70 and pairs (0, 1), (1, 2),
    // both 0 and 1 go, even if 0 and 2 lie apart.
    for (const auto& [first, second] : tooNearCandidates) {
        const float firstLength = measurePerimeter(candidates[first]);
        const float secondLength = measurePerimeter(candidates[second]);
        removalMask[firstLength > secondLength ? second : first] = true;
    }

    result.clear();
    for (int i = 0; i < n; ++i) {
        if (removalMask[i]) continue;
        candidates[i].updateCenter();
        result.push_back(candidates[i]);
    }
}

}  // namespace arv::detail
