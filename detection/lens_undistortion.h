#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "camera_model.h"

namespace arv::detail {

// A lens's frames straightened: resampled as a pinhole camera (no distortion) looking the same
// way would have seen them, so that whatever is drawn through that pinhole lands on the frame.

// True when any of the camera's distortion coefficients is not zero.
bool hasLensDistortion(const CameraModel& camera);

// The pinhole camera the straightened frames are seen through, of the same image size: the
// lens's focal lengths scaled alike (pixels stay square) and its principal point kept, as large
// as lets every pixel of the lens's frame stay in view. Where the straightened frame sees beyond
// what the lens saw (beside a barrel lens's edges, in a pincushion lens's corners) it is black.
CameraModel straightenedCamera(const CameraModel& camera);

// The straightened view as a grid of triangles over its frame, the lens's frame drawn on it as a
// texture: each node holds where in the lens's frame its straightened pixel comes from, so that
// the picture between nodes is the lens's mapping taken as linear over each triangle. The cells
// are small enough for that to stay within a tenth of a pixel of the exact mapping.
struct StraighteningMesh {
    CameraModel view;  // straightenedCamera(camera)
    // Where each node lies in the straightened frame, in its pixels (centres at whole numbers),
    // row by row from the top, each row from the left: the outer nodes lie on the frame's
    // edges, half a pixel beyond the outer centres.
    std::vector<cv::Point2f> nodes;
    // Where each node's ray lands in the lens's frame, in its pixels: outside the frame where the
    // straightened view sees beyond it.
    std::vector<cv::Point2f> sources;
    // Three node indices per triangle, two triangles per cell.
    std::vector<unsigned> triangles;
};

// The mesh for a camera (and so for one frame size), made once for that size.
StraighteningMesh straighteningMesh(const CameraModel& camera);

}  // namespace arv::detail
