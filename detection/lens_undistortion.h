#pragma once

#include <opencv2/core.hpp>

#include "camera_model.h"

// A lens's frames straightened: resampled as a pinhole camera (no distortion) looking the same
// way would have seen them, so that whatever is drawn through that pinhole lands on the frame.

// True when any of the camera's distortion coefficients is not zero.
bool hasLensDistortion(const CameraModel& camera);

// The pinhole camera the straightened frames are seen through, of the same image size: the
// lens's focal lengths scaled alike (pixels stay square) and its principal point kept, as large
// as lets every pixel of the lens's frame stay in view. Where the straightened frame sees beyond
// what the lens saw (beside a barrel lens's edges, in a pincushion lens's corners) it is black.
CameraModel straightenedCamera(const CameraModel& camera);

// The maps from a lens's frames to their straightened view, made once for a camera (and so for
// one frame size); straightening a frame is then one look-up and blend per pixel.
class LensUndistortion {
  public:
    explicit LensUndistortion(const CameraModel& camera);

    // straightenedCamera(camera).
    const CameraModel& view() const { return view_; }

    // A frame of the camera's image size (any type), straightened.
    void straighten(const cv::Mat& frame, cv::Mat& straightened) const;

  private:
    CameraModel view_;
    cv::Mat mapXY_, mapFraction_;
};
