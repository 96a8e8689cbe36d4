#include "code_orientation.h"

#include <cmath>

#include "bit_grid.h"

namespace arv::detail {

int imageRotation(const Quad& c) {
    const cv::Point2f center = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    const cv::Point2f up = (c[0] + c[1]) * 0.5f - center;
    // Clockwise angle of the top edge's direction from straight up (y grows downward).
    const double degrees = std::atan2(up.x, -up.y) * 180.0 / CV_PI;
    return (static_cast<int>(std::lround(degrees / 90.0)) % 4 + 4) % 4;
}

bool orientMarker(const cv::Mat& cells, const Quad& blackSquare, OrientedMarker& marker) {
    cv::Mat turned = cells.clone(), code;
    int matches = 0;
    bool differentIds = false;
    for (int turns = 0; turns < 4; ++turns) {
        if (turns > 0) turned = rotateBitGrid(turned);
        if (!decodeWithUnknownCells(turned, code)) continue;
        // Turning the grid clockwise `turns` times sets it upright, so the printed top-left
        // is the corner that those turns carry to the top-left.
        OrientedMarker candidate;
        candidate.id = bitGridIdentifier(code);
        const int topLeft = (4 - turns) % 4;
        for (int k = 0; k < 4; ++k) candidate.corners[k] = blackSquare[(topLeft + k) % 4];
        candidate.rotation = imageRotation(candidate.corners);
        differentIds = differentIds || (matches > 0 && candidate.id != marker.id);
        const bool better = matches == 0 || candidate.id < marker.id ||
                            (candidate.id == marker.id && candidate.rotation < marker.rotation);
        if (better) marker = candidate;
        ++matches;
    }
    const int unknown = cv::countNonZero(cells >= kUnknownCell);
    marker.symmetric = matches > 1;
    marker.erased = unknown;
    return matches > 0 && (unknown == 0 || !differentIds);
}

}  // namespace arv::detail
