#pragma once

#include <arviewer/board.h>
#include <arviewer/detection.h>

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace arv::detail {

// One marker of a board as found in an image: its black square's corners in the board's frame
// (printed top-left first, clockwise, z = 0) beside where they were found.
struct BoardView {
    int id = -1;
    double side = 0.0;                // the black square's, in the board's unit
    cv::Point2d center;               // of the black square in the board's plane
    std::vector<cv::Point3d> object;  // the corners on the board
    std::vector<cv::Point2d> image;   // the corners found, pixels
    double seenSide = 0.0;            // the mean side of the found corners, pixels
    // The rotation of the detection's own pose, when it has one: the tilt the Detector follows.
    std::optional<cv::Vec3d> tilt;
};

// The detections whose ids are on the board, in the order found lists them, each with its
// place on the board (a board marker without a positive, finite side has none and is left out).
std::vector<BoardView> boardViews(const std::vector<BoardMarker>& board,
                                  const std::vector<Detection>& found);

}  // namespace arv::detail
