#include "cell_sampling.h"

#include <algorithm>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bilinear_sample.h"
#include "median.h"

namespace {

// Sample points around a cell's centre, in cells.
constexpr float kSampleOffset = 0.2f;
// A cell that the frame's edge cuts is measured by the points inside it, if this many of its
// nine are.
constexpr int kMinInsideSamples = 3;
// The first look needs this many border cells and margin cells in the image.
constexpr size_t kMinRingCells = 8;

// The homography from cells (the black square's corner 0 at the origin, one cell a unit, the
// margin from -1) to the image.
cv::Matx33d cellsToImage(const Quad& blackSquare) {
    const float side = static_cast<float>(kSquareCells);
    const std::vector<cv::Point2f> square{{0, 0}, {side, 0}, {side, side}, {0, side}};
    return cv::getPerspectiveTransform(square.data(), blackSquare.data());
}

bool sampleAt(const cv::Mat& gray, const cv::Matx33d& H, double x, double y, float& value) {
    const cv::Vec3d p = H * cv::Vec3d(x, y, 1.0);
    return p[2] > 0 && sampleBilinear(gray, static_cast<float>(p[0] / p[2]),
                                      static_cast<float>(p[1] / p[2]), value);
}

}  // namespace

void sampleCells(const cv::Mat& gray, const Quad& blackSquare, CellValues& cells) {
    const cv::Matx33d H = cellsToImage(blackSquare);
    constexpr float kOutside = std::numeric_limits<float>::quiet_NaN();
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            // Cell coordinates from the square's corner 0; the margin starts one cell out.
            const double cx = col - kMarginCells + 0.5, cy = row - kMarginCells + 0.5;
            float sum = 0.0f;
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    float value;
                    if (sampleAt(gray, H, cx + dx * kSampleOffset, cy + dy * kSampleOffset,
                                 value)) {
                        sum += value;
                        ++count;
                    }
                }
            }
            cells[row][col] = count >= kMinInsideSamples ? sum / count : kOutside;
        }
    }
}

bool darkRingInLightRing(const cv::Mat& gray, const Quad& blackSquare, float minContrast) {
    const cv::Matx33d H = cellsToImage(blackSquare);
    std::vector<float> border, margin;
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            float value;
            if (isCodeCell(row, col) ||
                !sampleAt(gray, H, col - kMarginCells + 0.5, row - kMarginCells + 0.5, value))
                continue;
            (isMarginCell(row, col) ? margin : border).push_back(value);
        }
    }
    return border.size() >= kMinRingCells && margin.size() >= kMinRingCells &&
           median(margin) - median(border) >= minContrast;
}
