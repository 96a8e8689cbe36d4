#pragma once

#include <opencv2/core.hpp>

#include "marker_pose.h"

namespace arv::detail {

// A filter of one tracked marker's pose, for drawing on it: a marker lying still is averaged
// over many frames, so that a model drawn on it does not wobble with the corners' noise, while
// one that moves is followed within about a frame. Rotation and translation each go through an
// exponential average (a one-euro filter) whose cutoff rises with how far the measurements
// run ahead of it, counted in their own noise: that noise is what differences of the
// measurements two frames apart show, which a steady motion leaves out. Once still, the average
// is a plain mean of the frames since, until it spans as many as the still cutoff's does, so
// that it settles within a few frames. Time is counted in frames.
struct SmoothedMotion {
    cv::Vec3d lastStep;  // the last measurement's step from the one before
    cv::Vec3d lead;      // how far the measurements run ahead of the average, averaged
    double noise = 0.0;  // the measurements' noise: mean square length of its vector
    int noiseSamples = 0;
    double samples = 0.0;  // how many frames the average stands for
};

struct PoseFilter {
    bool started = false;
    MarkerPose pose;      // the filtered pose
    MarkerPose measured;  // the last measurement
    SmoothedMotion rotation, translation;
};

// The measured pose filtered, frames after the filter's last one (at least 1); the filter is
// started on it when it has not been. The reprojection error stays the measurement's.
MarkerPose smoothPose(const MarkerPose& measured, int frames, PoseFilter& filter);

}  // namespace arv::detail
