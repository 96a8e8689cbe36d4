#include "code_verification.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bit_grid.h"

namespace {

// Ink and paper must differ by at least this many grey levels.
constexpr float kMinContrast = 12.0f;
// Each border and code cell must lie at least this fraction of the ink-paper difference from
// the cut; margin cells only need to be on the paper side, since blur from whatever lies beyond
// the paper reaches them.
constexpr float kMinClearance = 0.15f;
// The code's black cells may differ from the border's by this fraction of the ink-paper
// difference: blur lightens black cells that lie among white ones.
constexpr float kMaxInkDifference = 0.35f;
// At least this many margin cells must be inside the image to judge the paper by.
constexpr int kMinMarginCells = 16;

constexpr int kLast = kSampledCells - 1;

bool isMargin(int row, int col) { return row == 0 || col == 0 || row == kLast || col == kLast; }
bool isBorder(int row, int col) {
    return !isMargin(row, col) && (row == 1 || col == 1 || row == kLast - 1 || col == kLast - 1);
}

// Blur lets a cell take on grey from its neighbours, so that a lone white cell among black
// ones reads darker than it is. Each cell of the square is judged by its value pushed away from
// the mean of its four neighbours (a sharpening of the cell grid).
float sharpened(const CellValues& cells, int row, int col) {
    const float neighbours = 0.25f * (cells[row - 1][col] + cells[row + 1][col] +
                                      cells[row][col - 1] + cells[row][col + 1]);
    return 2.0f * cells[row][col] - neighbours;
}

float median(std::vector<float>& values) {
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

bool readVerifiedCode(const CellValues& cells, CodeReading& reading) {
    std::vector<float> margin, border;
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            const float v = cells[row][col];
            if (isMargin(row, col)) {
                if (!std::isnan(v)) margin.push_back(v);
            } else if (std::isnan(v)) {
                return false;  // the square itself must be in the image
            } else if (isBorder(row, col)) {
                border.push_back(v);
            }
        }
    }
    if (static_cast<int>(margin.size()) < kMinMarginCells) return false;
    const float ink = median(border), paper = median(margin);
    const float contrast = paper - ink;
    if (contrast < kMinContrast) return false;
    const float cut = 0.5f * (ink + paper);

    float clearance = 1.0f;
    cv::Mat bits(kBitGridSize, kBitGridSize, CV_8UC1);
    std::vector<float> codeInk;
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            if (std::isnan(cells[row][col])) continue;
            if (isMargin(row, col)) {
                if (cells[row][col] <= cut) return false;
                continue;
            }
            // A margin cell outside the image gives no neighbour value: judge the cell as it is.
            float v = sharpened(cells, row, col);
            if (std::isnan(v)) v = cells[row][col];
            const float distance = std::abs(v - cut) / contrast;
            if (distance < kMinClearance) return false;
            clearance = std::min(clearance, distance);
            if (isBorder(row, col)) {
                if (v >= cut) return false;
            } else {
                bits.at<uchar>(row - 2, col - 2) = v > cut ? 1 : 0;
                if (v < cut) codeInk.push_back(cells[row][col]);
            }
        }
    }
    // The border and the code's black cells are printed with the same ink. Every valid code
    // has black cells.
    if (codeInk.empty() || std::abs(median(codeInk) - ink) > kMaxInkDifference * contrast)
        return false;
    reading = {bits, clearance};
    return true;
}
