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
    /// The marker's identifier, 0 to 1023; -1 for a square of DetectorOptions::includeUnread.
    int id = -1;
    /// Outer corners of the black square in the caller's image pixels, in double precision so
    /// that they map back to any other scale of the image exactly (pixel centres at whole
    /// numbers, as in OpenCV; of the flipped image with DetectorOptions::mirror), clockwise as
    /// seen in the image. The contour mode's are the whole pixels of the image scaled to 640
    /// wide, mapped to the caller's. The robust mode's are sub-pixel and start at the printed
    /// top-left corner; in an image over 640 wide they are measured in the image itself.
    std::array<cv::Point2d, 4> corners;
    /// The mean of the corners (in the contour mode, the whole-pixel centre the viewer uses,
    /// mapped alike).
    cv::Point2d center;
    /// Quarter turns clockwise from upright of the printed marker as seen in the image (0..3).
    int rotation = 0;
    /// The code reads as a valid code in more than one orientation: which way up it is (and
    /// for some codes which id) cannot be told from the image alone.
    bool symmetric = false;
    /// Code cells that could not be read and were decoded as unknown (0 when read whole).
    int erased = 0;
    /// How clearly the code was read, 0 to 1: the decision margin of its weakest code cell,
    /// the distance of the cell's grey from the threshold that splits ink from paper, on the
    /// side it was read as, as a share of half the ink-paper contrast, capped at 1. 1 when every
    /// code cell is as dark as the ink or as light as the paper; near 0 when some cell barely
    /// fell on its side, so one more shadow, glint or smear could have changed the reading. The
    /// contour mode measures the middle of each cell of the marker's 100 by 100 image against
    /// that image's Otsu threshold; the robust mode each cell's sampled grey against the ink and
    /// paper fitted around it, a cell it could not read at all (covered, under glare, beyond the
    /// image) counting 0. A square whose code was not read has 0.
    double confidence = 0.0;
    /// The marker's pose, when poses were asked for and the corners admit one.
    std::optional<MarkerPose> pose;
};

}  // namespace arv
