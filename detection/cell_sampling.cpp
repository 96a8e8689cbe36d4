#include "cell_sampling.h"

#include <limits>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bilinear_sample.h"

namespace {

// Sample points around a cell's centre, in cells.
constexpr float kSampleOffset = 0.2f;
// A cell that the frame's edge cuts is measured by the points inside it, if this many of its
// nine are.
constexpr int kMinInsideSamples = 3;

}  // namespace

void sampleCells(const cv::Mat& gray, const Quad& blackSquare, CellValues& cells) {
    const float side = static_cast<float>(kSquareCells);
    const std::vector<cv::Point2f> square{{0, 0}, {side, 0}, {side, side}, {0, side}};
    const cv::Matx33d H = cv::getPerspectiveTransform(square.data(), blackSquare.data());
    constexpr float kOutside = std::numeric_limits<float>::quiet_NaN();
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            // Cell coordinates from the square's corner 0; the margin starts one cell out.
            const double cx = col - kMarginCells + 0.5, cy = row - kMarginCells + 0.5;
            float sum = 0.0f;
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const cv::Vec3d p =
                        H * cv::Vec3d(cx + dx * kSampleOffset, cy + dy * kSampleOffset, 1.0);
                    float value;
                    if (p[2] > 0 && sampleBilinear(gray, static_cast<float>(p[0] / p[2]),
                                                   static_cast<float>(p[1] / p[2]), value)) {
                        sum += value;
                        ++count;
                    }
                }
            }
            cells[row][col] = count >= kMinInsideSamples ? sum / count : kOutside;
        }
    }
}
