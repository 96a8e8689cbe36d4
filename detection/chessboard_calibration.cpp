/*
 * Finds a chessboard's inner corners in single views and solves for the camera from the corners of
 * several. Both finders work on a grey form of the view, and corners are refined only after the
 * whole grid is found. The caller gathers one corner list per view, and the solver pairs each list
 * by index with the same flat set of board points, so order and count must match.
 */
#include "chessboard_calibration.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "chessboard_edges.h"

namespace arv::detail {

namespace {

// Row by row in the plane z = 0, the order of the found corners: with 9 across and a side of 25,
// point 10 is row 1, column 1, at (25, 25, 0).
std::vector<cv::Point3f> boardPoints(const Chessboard& board) {
    std::vector<cv::Point3f> points;
    for (int row = 0; row < board.innerCorners.height; ++row) {
        for (int col = 0; col < board.innerCorners.width; ++col) {
            points.emplace_back(static_cast<float>(col * board.squareSide),
                                static_cast<float>(row * board.squareSide), 0.0f);
        }
    }
    return points;
}

// A view without three channels comes back sharing its pixels, not copied, so the result is only
// to be read.
cv::Mat greyView(const cv::Mat& view) {
    cv::Mat grey = view;
    if (view.channels() == 3) cv::cvtColor(view, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// The board's inner corners in grey, unrefined. The fast check turns down views without a
// board at once: most frames of a clip.
bool findInnerCorners(const cv::Mat& grey, cv::Size innerCorners,
                      std::vector<cv::Point2f>& corners) {
    const int flags =
        cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE | cv::CALIB_CB_FAST_CHECK;
    return cv::findChessboardCorners(grey, innerCorners, corners, flags);
}

}  // namespace

bool findChessboard(const cv::Mat& view, const Chessboard& board,
                    std::vector<cv::Point2f>& corners) {
    const cv::Mat grey = greyView(view);
    if (!findInnerCorners(grey, board.innerCorners, corners)) return false;
    // Searches 11 pixels each way from a corner, stopping after 30 rounds or a move under 0.01
    // pixel.
    cv::cornerSubPix(grey, corners, cv::Size(11, 11), cv::Size(-1, -1),
                     cv::TermCriteria(cv::TermCriteria::EPS | cv::TermCriteria::COUNT, 30, 0.01));
    return true;
}

cv::Size largerBoardInView(const cv::Mat& view, const Chessboard& board,
                           const std::vector<cv::Point2f>& corners) {
    const cv::Mat grey = greyView(view);
    const cv::Size seeming = seemingBoardCorners(grey, board.innerCorners, corners);
    std::vector<cv::Point2f> found;
    if (seeming == board.innerCorners || !findInnerCorners(grey, seeming, found)) return {};
    // Told the way board is, longer side first or not: the found corners may run either way.
    const bool turned =
        (seeming.width > seeming.height) != (board.innerCorners.width > board.innerCorners.height);
    // For a 6 by 9 board, a seeming 10 by 9 is returned as 9 by 10.
    return turned ? cv::Size(seeming.height, seeming.width) : seeming;
}

bool calibrateFromViews(const std::vector<std::vector<cv::Point2f>>& views, const Chessboard& board,
                        cv::Size imageSize, Calibration& calibration) {
    if (static_cast<int>(views.size()) < kMinCalibrationViews) return false;
    const std::vector<std::vector<cv::Point3f>> objects(views.size(), boardPoints(board));
    cv::Mat cameraMatrix, distortion;
    std::vector<cv::Mat> rvecs, tvecs;
    try {
        calibration.rmsError =
            cv::calibrateCamera(objects, views, imageSize, cameraMatrix, distortion, rvecs, tvecs);
    } catch (const cv::Exception&) {
        // Here calibration is still as the caller passed it; when the final check fails, it has
        // already been overwritten.
        return false;
    }
    calibration.camera.cameraMatrix = cv::Matx33d(cameraMatrix);
    distortion.reshape(1, 1).convertTo(calibration.camera.distortion, CV_64F);
    calibration.camera.imageSize = imageSize;
    const cv::Matx33d& K = calibration.camera.cameraMatrix;
    // A comparison with NaN is false, so NaN focal lengths fail too.
    return std::isfinite(calibration.rmsError) && K(0, 0) > 0 && K(1, 1) > 0 &&
           cv::checkRange(calibration.camera.distortion);
}

}  // namespace arv::detail
