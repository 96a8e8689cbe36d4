#pragma once

#include <arviewer/camera.h>
#include <arviewer/pose.h>

#include <vector>

#include "board_views.h"

namespace arv::detail {

// Which markers of a board agree with a pose of it: those whose corners lie near where the pose
// puts them. A marker's corners as found are off by a fraction of a pixel, and a start from one
// marker's corners alone puts the others a few pixels off; a misread marker, a copy of one
// elsewhere or corners taken in the wrong turn lie a good part of a side away.

// The corners of the views in indices, one list of board points and one of image points.
struct ViewCorners {
    std::vector<cv::Point3d> object;
    std::vector<cv::Point2d> image;
};
ViewCorners cornersOf(const std::vector<BoardView>& views, const std::vector<size_t>& indices);

// The indices of the views that agree with the pose, in order.
std::vector<size_t> agreeingViews(const std::vector<BoardView>& views, const CameraModel& camera,
                                  const MarkerPose& pose);

// The index of the start that the most views agree with; of those, the one that fits their
// corners best.
size_t bestStart(const std::vector<MarkerPose>& starts, const std::vector<BoardView>& views,
                 const CameraModel& camera);

}  // namespace arv::detail
