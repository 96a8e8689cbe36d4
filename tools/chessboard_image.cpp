/*
 * Paints black squares onto an all-white image whose size comes from the same margin arithmetic,
 * so both functions must change together.
 */
#include "chessboard_image.h"

cv::Size chessboardImageSize(cv::Size innerCorners, int squarePixels) {
    // 9x6 inner corners at 10 pixels give (9 + 1 + 2) * 10 = 120 by 90.
    const int margin = kChessboardMarginSquares;
    return {(innerCorners.width + 1 + 2 * margin) * squarePixels,
            (innerCorners.height + 1 + 2 * margin) * squarePixels};
}

cv::Mat drawChessboardImage(cv::Size innerCorners, int squarePixels) {
    CV_Assert(innerCorners.width > 0 && innerCorners.height > 0 && squarePixels > 0);
    const cv::Size squares(innerCorners.width + 1, innerCorners.height + 1);
    const int margin = kChessboardMarginSquares;
    cv::Mat image(chessboardImageSize(innerCorners, squarePixels), CV_8UC1, cv::Scalar(255));
    for (int row = 0; row < squares.height; ++row) {
        for (int col = 0; col < squares.width; ++col) {
            // White squares are already there from the fill.
            if ((row + col) % 2 != 0) continue;
            image(cv::Rect((col + margin) * squarePixels, (row + margin) * squarePixels,
                           squarePixels, squarePixels))
                .setTo(0);
        }
    }
    return image;
}
