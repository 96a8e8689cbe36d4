/*
 * Pairs each detection with its board entry by id and lays out the four printed corners beside the
 * four found ones. An id detected twice yields two views.
 */
#include "board_views.h"

#include <algorithm>
#include <cmath>

namespace arv::detail {

namespace {

BoardView viewOf(const BoardMarker& marker, const Detection& detection) {
    BoardView view;
    view.id = marker.id;
    view.side = marker.side;
    view.center = {marker.center[0], marker.center[1]};
    const double h = marker.side / 2.0;
    // In the order of detection.corners, with y upwards: side 4 centred on (10, 0) starts at (8,
    // 2), then (12, 2). Another order would pair the wrong points.
    const cv::Point2d offsets[4] = {{-h, h}, {h, h}, {h, -h}, {-h, -h}};
    for (int k = 0; k < 4; ++k) {
        const cv::Point2d p = view.center + offsets[k];
        view.object.emplace_back(p.x, p.y, 0.0);
        view.image.push_back(detection.corners[k]);
        view.seenSide += cv::norm(detection.corners[(k + 1) % 4] - detection.corners[k]) / 4.0;
    }
    if (detection.pose) view.tilt = detection.pose->rvec;
    return view;
}

}  // namespace

std::vector<BoardView> boardViews(const std::vector<BoardMarker>& board,
                                  const std::vector<Detection>& found) {
    std::vector<BoardView> views;
    for (const Detection& detection : found) {
        // The first usable entry wins; one with a bad side does not hide a later one of the same
        // id.
        const auto marker = std::find_if(board.begin(), board.end(), [&](const BoardMarker& m) {
            return m.id == detection.id && std::isfinite(m.side) && m.side > 0.0;
        });
        if (marker != board.end()) views.push_back(viewOf(*marker, detection));
    }
    return views;
}

}  // namespace arv::detail
