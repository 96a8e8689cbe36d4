#pragma once

/// @file
/// One marker found in an image: arv::Detection.

#include <arviewer/pose.h>

#include <array>
#include <opencv2/core.hpp>
#include <optional>

namespace arv {

/// One marker found in an image.
struct Detection {
    /// The marker's identifier, 0 to 1023.
    int id = -1;
    /// Outer corners of the black square in the caller's image pixels (pixel centres at whole
    /// numbers, as in OpenCV), clockwise as seen in the image. In the robust mode they start at
    /// the printed top-left corner.
    std::array<cv::Point2f, 4> corners;
    /// The mean of the corners (in the contour mode, the integer centre the viewer uses).
    cv::Point2f center;
    /// Quarter turns clockwise from upright of the printed marker as seen in the image (0..3).
    int rotation = 0;
    /// The code reads as a valid code in more than one orientation: which way up it is (and
    /// for some codes which id) cannot be told from the image alone.
    bool symmetric = false;
    /// Code cells that could not be read and were decoded as unknown (0 when read whole).
    int erased = 0;
    /// How clearly the code was read, from 0 (barely) to 1 (every cell far from the threshold).
    double confidence = 0.0;
    /// The marker's pose, when poses were asked for and the corners admit one.
    std::optional<MarkerPose> pose;
};

}  // namespace arv
