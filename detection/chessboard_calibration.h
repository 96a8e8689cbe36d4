#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "camera_model.h"

namespace arv::detail {

// A printed chessboard: the number of inner corners (where four squares meet) across and down,
// and a square's side in the unit the calibration is to use.
struct Chessboard {
    cv::Size innerCorners;
    double squareSide = 1.0;
};

// Fewer views than this cannot pin down a lens's distortion along with its focal lengths.
constexpr int kMinCalibrationViews = 5;

// The board's inner corners in one view (grey or colour), row by row, refined to a fraction
// of a pixel; false unless the whole board is seen.
bool findChessboard(const cv::Mat& view, const Chessboard& board,
                    std::vector<cv::Point2f>& corners);

// The inner corners of a larger board than board that the view shows, given the corners
// findChessboard found in it; else an empty size. findChessboard finds board's corners in part
// of such a board in some views, and a calibration on those alone is poor with nothing to say
// why. The larger board is looked for only where rows or columns of corners seem to go on past
// the found ones, and at the size they seem to make, since the board finder takes up to a
// second to give up on a view.
cv::Size largerBoardInView(const cv::Mat& view, const Chessboard& board,
                           const std::vector<cv::Point2f>& corners);

struct Calibration {
    CameraModel camera;
    double rmsError = 0.0;  // pixels
};

// The camera that best explains the corners found in views of one image size (OpenCV's
// calibration: focal lengths, principal point, radial and tangential distortion). False when
// there are fewer than kMinCalibrationViews views or the solution is not a usable camera.
bool calibrateFromViews(const std::vector<std::vector<cv::Point2f>>& views, const Chessboard& board,
                        cv::Size imageSize, Calibration& calibration);

}  // namespace arv::detail
