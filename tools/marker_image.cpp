#include "marker_image.h"

cv::Mat drawMarkerImage(int id, int cellPixels) {
    CV_Assert(id >= 0 && id <= kMaxMarkerId && cellPixels > 0);
    const int side = kMarkerImageCells * cellPixels;
    cv::Mat image(side, side, CV_8UC1, cv::Scalar(255));
    const int margin = kMarkerMarginCells * cellPixels;
    image(cv::Rect(margin, margin, side - 2 * margin, side - 2 * margin)).setTo(0);

    const cv::Mat code = bitGridForIdentifier(id);
    const int codeOrigin = (kMarkerMarginCells + kMarkerBorderCells) * cellPixels;
    for (int row = 0; row < kBitGridSize; ++row) {
        for (int col = 0; col < kBitGridSize; ++col) {
            if (!code.at<unsigned char>(row, col)) continue;
            image(cv::Rect(codeOrigin + col * cellPixels, codeOrigin + row * cellPixels, cellPixels,
                           cellPixels))
                .setTo(255);
        }
    }
    return image;
}

bool isOrientableMarker(int id) {
    cv::Mat turned = bitGridForIdentifier(id);
    for (int quarterTurns = 1; quarterTurns < 4; ++quarterTurns) {
        turned = rotateBitGrid(turned);
        if (bitGridDistance(turned) == 0) return false;
    }
    return true;
}
