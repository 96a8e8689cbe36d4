#pragma once

#include <array>
#include <opencv2/core.hpp>

namespace arv::detail {

// A marker found by the robust detection. Coordinates are pixels of the frame scaled to 640
// wide (pixel centres at whole numbers), whatever resolution the corners were measured at.
struct OrientedMarker {
    int id = -1;
    // Outer corners of the black square, sub-pixel, from the printed top-left corner (as the
    // marker printer draws it) clockwise as seen in the image.
    std::array<cv::Point2f, 4> corners;
    // Quarter turns clockwise from upright of the printed marker as seen in the image (0..3).
    int rotation = 0;
    // The code reads as a valid code in more than one orientation: which way up it is (and,
    // for some codes, which id it is) cannot be told from the image alone.
    bool symmetric = false;
    // Code cells that could not be read (saturated by glare, covered, outside the frame) and
    // were decoded as unknown: 0 for a marker read whole.
    int erased = 0;
    // How clearly the code was read, 0 to 1: the weakest code cell's distance from the cut
    // between ink and paper, as a share of half their difference (1 for cells as dark as the
    // ink and as light as the paper; 0 where a cell could not be told at all).
    float confidence = 0.0f;

    // Mean of the four corners.
    cv::Point2f center() const;
};

}  // namespace arv::detail
