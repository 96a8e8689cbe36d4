/*
 * Turns each binarised canonical image into a 5 by 5 grid of bits, then tries the grid in its four
 * quarter turns against the valid codes. The reading happens once per marker; the later
 * orientations are made by turning the previous grid, not by sampling the image again.
 */
#include "identify.h"

#include <algorithm>
#include <cstdint>

#include "bit_grid.h"

namespace arv::detail {

cv::Mat readBitGrid(const cv::Mat& canonicalMarker) {
    const int cellSize = canonicalMarker.rows / 7;
    // A 100-row image has cells of 14 pixels, so the limit is 98 and a cell needs 99 white pixels
    // to become 1.
    const int whiteLimit = cellSize * cellSize / 2;
    const int codeWidth = kBitGridSize * cellSize;
    CV_Assert(canonicalMarker.type() == CV_8UC1 && canonicalMarker.cols >= codeWidth + cellSize);
    cv::Mat bitMatrix = cv::Mat::zeros(kBitGridSize, kBitGridSize, CV_8UC1);
    // White pixels per column of a row of cells, summed row by row so that the loop over a
    // whole image row vectorises.
    cv::AutoBuffer<uint16_t, 128> columnWhites(codeWidth);
    for (int y = 0; y < kBitGridSize; ++y) {
        std::fill_n(columnWhites.data(), codeWidth, 0);
        // Starting at y + 1 skips the border ring's top row of cells, as adding cellSize to the
        // pointer skips its left column.
        for (int row = (y + 1) * cellSize; row < (y + 2) * cellSize; ++row) {
            const uchar* pixels = canonicalMarker.ptr(row) + cellSize;
            for (int i = 0; i < codeWidth; ++i) columnWhites[i] += pixels[i] != 0;
        }
        for (int x = 0; x < kBitGridSize; ++x) {
            int whites = 0;
            for (int i = x * cellSize; i < (x + 1) * cellSize; ++i) whites += columnWhites[i];
            if (whites > whiteLimit) bitMatrix.at<unsigned char>(y, x) = 1;
        }
    }
    return bitMatrix;
}

void identifyMarkers(const std::vector<cv::Mat>& canonicalMarkers, std::vector<Marker>& markers) {
    for (size_t i = 0; i < canonicalMarkers.size(); ++i) {
        // Backing storage for the three turned grids, whose Mat headers don't own it, so they must
        // not be used beyond this iteration.
        unsigned char turnedCells[3][kBitGridSize * kBitGridSize];
        cv::Mat rotations[4] = {readBitGrid(canonicalMarkers[i])};
        int bestDistance = bitGridDistance(rotations[0]);
        int bestRotation = 0;
        for (int r = 1; r < 4; ++r) {
            rotations[r] = cv::Mat(kBitGridSize, kBitGridSize, CV_8UC1, turnedCells[r - 1]);
            rotateBitGrid(rotations[r - 1], rotations[r]);
            const int distance = bitGridDistance(rotations[r]);
            // Strictly less, so on a tie the earliest turn wins.
            if (distance < bestDistance) {
                bestDistance = distance;
                bestRotation = r;
            }
        }
        // Only an exact match gets an identifier; a nearest code at distance 1 still gives -1.
        // markers must already hold an entry for each canonical image, as the index is not
        // checked.
        markers[i].id = bestDistance == 0 ? bitGridIdentifier(rotations[bestRotation]) : -1;
    }
}

}  // namespace arv::detail
