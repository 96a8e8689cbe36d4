/*
 * Scores a rectified marker by its least distinct cell, so one smudged cell lowers the result
 * however clear the others are.
 */
#include "canonical_confidence.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "identify.h"
#include "marker_layout.h"

namespace arv::detail {

double canonicalCodeConfidence(const cv::Mat& canonicalGrey) {
    // The binarisation the contour mode reads its codes from (see detectMarkers).
    cv::Mat paperMask;
    // With THRESH_OTSU the 125 is ignored and the computed threshold is returned.
    const double threshold =
        cv::threshold(canonicalGrey, paperMask, 125.0, 255.0, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const double halfContrast =
        (cv::mean(canonicalGrey, paperMask)[0] - cv::mean(canonicalGrey, ~paperMask)[0]) / 2.0;
    // An all-black image has no paper pixels and both means are 0; returning here avoids dividing
    // by zero.
    if (halfContrast <= 0.0) return 0.0;
    const cv::Mat bits = readBitGrid(paperMask);
    const int cell = canonicalGrey.rows / kSquareCells;
    double confidence = 1.0;
    for (int row = 0; row < kBitGridSize; ++row) {
        for (int col = 0; col < kBitGridSize; ++col) {
            const cv::Rect middle((col + kBorderCells) * cell + cell / 4,
                                  (row + kBorderCells) * cell + cell / 4, cell / 2, cell / 2);
            const double grey = cv::mean(canonicalGrey(middle))[0];
            const double side = bits.at<uchar>(row, col) ? 1.0 : -1.0;
            // With threshold 120 and half contrast 80, a paper cell of grey 160 scores 0.5; one of
            // grey 110 scores -0.125, which ends as 0.
            confidence = std::min(confidence, side * (grey - threshold) / halfContrast);
        }
    }
    return std::clamp(confidence, 0.0, 1.0);
}

}  // namespace arv::detail
