#pragma once

#include <opencv2/core.hpp>

#include "marker_image.h"

// Flat squares in front of a pinhole camera (OpenCV's frame: x right, y down, z forward; pixel
// centres at whole numbers), and where they appear.

// The camera scenes are seen through unless they say otherwise: focal length the frame width (a
// normal lens, so that tilted squares show real perspective rather than a shear), principal
// point at the centre.
cv::Matx33d normalLensCamera(cv::Size frameSize);

// Where a square of side 1 lies: the rotation and translation that carry points of its own frame
// (origin at its centre, x toward its right edge, y toward its top edge, z out of its face) into
// the camera's.
struct SquarePose {
    cv::Matx33d rotation = cv::Matx33d::eye();
    cv::Vec3d translation;
};

// The square's corners as the camera sees them, from its own top-left clockwise.
MarkerQuad projectSquare(const cv::Matx33d& camera, const SquarePose& pose);

// How a square lies, told by how it looks.
struct SquareView {
    cv::Point2d centre;     // where the square's centre appears
    double side = 0.0;      // mean side length of the quad as seen, pixels
    double turn = 0.0;      // in-plane turn, clockwise on screen, radians
    double tilt = 0.0;      // between its normal and its line of sight, radians; 0 faces the camera
    double tiltAxis = 0.0;  // direction in the image plane of the axis it tilts about, radians
};

struct SeenSquare {
    MarkerQuad corners;  // from the square's own top-left clockwise
    SquarePose pose;
};

SeenSquare viewSquare(const cv::Matx33d& camera, const SquareView& view);

// An image line through from and to, and a point on the side of it that matters.
struct ImageLine {
    cv::Point2d from, to;
    cv::Point2d inside;
};

// The pose turned about the camera's centre, by the least rotation that does it, until the
// square's edge from corner edge to corner edge + 1 (0 is the top edge, 1 the right one...) is
// seen lying on line, the square on its inside. The square's distance and its tilt to its line
// of sight stay as they were.
SquarePose withEdgeOnLine(const cv::Matx33d& camera, const SquarePose& pose, int edge,
                          const ImageLine& line);
