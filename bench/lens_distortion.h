#pragma once

#include <opencv2/core.hpp>

#include "camera_model.h"

// A lens's distortion put into rendered views: a scene is drawn through a plain pinhole onto a
// canvas larger than the frame (a barrel-distorted frame sees beyond the pinhole's edges), then
// every frame pixel takes the canvas's value where its ray, undistorted, lands.
class LensDistortion {
  public:
    explicit LensDistortion(const arv::CameraModel& camera);

    cv::Size canvasSize() const { return canvasSize_; }
    // The pinhole the canvas is drawn through: the camera's matrix moved by the canvas's margin.
    const cv::Matx33d& canvasCamera() const { return canvasCamera_; }

    // The frame (the camera's image size) seen through the lens from a canvas (any type).
    cv::Mat distort(const cv::Mat& canvas) const;

  private:
    cv::Size canvasSize_;
    cv::Matx33d canvasCamera_;
    cv::Mat mapX_, mapY_;
};
