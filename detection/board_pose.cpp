/*
 * Matches detections to the board, gathers candidate poses, and refines the one most views agree
 * with. The ids returned are those of the views the final fit used, not of every marker found.
 */
#include <arviewer/board.h>

#include <cmath>

#include "board_agreement.h"
#include "board_fit.h"
#include "board_starts.h"
#include "board_views.h"

namespace arv {

using namespace detail;

std::optional<BoardPose> boardPose(const std::vector<BoardMarker>& board,
                                   const std::vector<Detection>& found, const CameraModel& camera) {
    const std::vector<BoardView> views = boardViews(board, found);
    const std::vector<MarkerPose> starts = boardStarts(views, camera);
    if (starts.empty()) return std::nullopt;
    const BoardFit fit = fitBoard(views, camera, starts[bestStart(starts, views, camera)]);
    // The negated comparison also rejects a NaN depth.
    if (!std::isfinite(fit.pose.error) || !(fit.pose.tvec[2] > 0)) return std::nullopt;
    BoardPose pose{fit.pose, {}};
    for (size_t i : fit.used) pose.ids.push_back(views[i].id);
    return pose;
}

}  // namespace arv
