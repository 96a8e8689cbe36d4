#pragma once

#include <arviewer/camera.h>
#include <arviewer/pose.h>

#include <vector>

#include "board_views.h"

namespace arv::detail {

// Poses of the board's frame to start its fit from: each marker's own (its corners alone, the
// tilt nearest the detection's when it has a pose, else the better fit) moved from the marker's
// centre to the board's origin, and with several markers the two planar solutions of all their
// corners at once (OpenCV's IPPE). Any of them may be far off when some marker is misread;
// which one most markers agree with is for the next step to tell. Each with its error over its
// own corners; none for corners that admit no pose.
std::vector<MarkerPose> boardStarts(const std::vector<BoardView>& views, const CameraModel& camera);

}  // namespace arv::detail
