#pragma once

#include <arviewer/camera.h>
#include <arviewer/pose.h>

#include <vector>

#include "board_views.h"

namespace arv::detail {

// A board's pose fitted to the corners of the markers that agree with it.
struct BoardFit {
    MarkerPose pose;           // error: RMS pixels over the corners of used
    std::vector<size_t> used;  // indices of the views fitted, in order
};

// From start, refines the pose over the corners of the markers that agree with it
// (Levenberg-Marquardt, see pose_refinement.h), and again while the refined pose changes which
// markers agree: a closer fit brings in markers that a start from one marker put a few pixels
// too far, and leaves out any that only a poor start could hold. Over every marker when none
// agree (corners that no pose fits closely, such as a single marker's seen through a lens
// nobody measured).
BoardFit fitBoard(const std::vector<BoardView>& views, const CameraModel& camera,
                  const MarkerPose& start);

}  // namespace arv::detail
