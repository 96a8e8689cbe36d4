#pragma once

#include <opencv2/core.hpp>

// A printed chessboard is one square more each way than its inner corners (where four squares
// meet), the top-left square black, inside a white margin: the board finder needs paper
// around the outer squares to see their edges.
constexpr int kChessboardMarginSquares = 1;

// Size in pixels of the image drawChessboardImage draws.
cv::Size chessboardImageSize(cv::Size innerCorners, int squarePixels);

// Grey image (CV_8UC1, white 255, black 0) of a board with innerCorners across and down, each
// square squarePixels on a side, margin included.
cv::Mat drawChessboardImage(cv::Size innerCorners, int squarePixels);
