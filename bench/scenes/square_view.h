#pragma once

#include <opencv2/core.hpp>

#include "marker_image.h"

// How a flat square lies in front of a pinhole camera whose focal length is the frame width
// (a normal lens, so that tilted squares show real perspective rather than a shear).
struct SquareView {
    cv::Point2d centre;     // where the square's centre appears; pixel centres at whole numbers
    double side = 0.0;      // mean side length of the quad as seen, pixels
    double turn = 0.0;      // in-plane turn, clockwise on screen, radians
    double tilt = 0.0;      // between its normal and its line of sight, radians; 0 faces the camera
    double tiltAxis = 0.0;  // direction in the image plane of the axis it tilts about, radians
};

// The square's corners as seen in a frame of the given size, from its own top-left clockwise.
MarkerQuad viewSquare(cv::Size frameSize, const SquareView& view);
