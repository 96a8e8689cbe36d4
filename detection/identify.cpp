#include "identify.h"

#include "bit_grid.h"

cv::Mat readBitGrid(const cv::Mat& canonicalMarker) {
    const int cellSize = canonicalMarker.rows / 7;
    const int whiteLimit = cellSize * cellSize / 2;
    cv::Mat bitMatrix = cv::Mat::zeros(kBitGridSize, kBitGridSize, CV_8UC1);
    for (int y = 0; y < kBitGridSize; ++y) {
        for (int x = 0; x < kBitGridSize; ++x) {
            const cv::Mat cell = canonicalMarker(
                cv::Rect((x + 1) * cellSize, (y + 1) * cellSize, cellSize, cellSize));
            if (cv::countNonZero(cell) > whiteLimit) bitMatrix.at<unsigned char>(y, x) = 1;
        }
    }
    return bitMatrix;
}

void identifyMarkers(const std::vector<cv::Mat>& canonicalMarkers, std::vector<Marker>& markers) {
    for (size_t i = 0; i < canonicalMarkers.size(); ++i) {
        cv::Mat rotations[4];
        rotations[0] = readBitGrid(canonicalMarkers[i]);
        int bestDistance = bitGridDistance(rotations[0]);
        int bestRotation = 0;
        for (int r = 1; r < 4; ++r) {
            rotations[r] = rotateBitGrid(rotations[r - 1]);
            const int distance = bitGridDistance(rotations[r]);
            if (distance < bestDistance) {
                bestDistance = distance;
                bestRotation = r;
            }
        }
        markers[i].id = bestDistance == 0 ? bitGridIdentifier(rotations[bestRotation]) : -1;
    }
}
