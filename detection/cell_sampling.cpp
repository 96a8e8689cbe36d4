#include "cell_sampling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bilinear_sample.h"
#include "median.h"

namespace arv::detail {

namespace {

// Sample points around a cell's centre, in cells.
constexpr float kSampleOffset = 0.2f;
// A cell that the frame's edge cuts is measured by the points inside it, if this many of its
// nine are.
constexpr int kMinInsideSamples = 3;
// The first look needs this many border cells and margin cells in the image.
constexpr size_t kMinRingCells = 8;

// The homography from cells (the black square's corner 0 at the origin, one cell a unit, the
// margin from -1) to the image: the unit square's mapping onto the corners in closed form,
// scaled to the square's cells (cv::getPerspectiveTransform's general solve costs more than the
// sampling it serves). A degenerate outline, whose mapping that form cannot give, goes to it.
cv::Matx33d cellsToImage(const Quad& blackSquare) {
    const float side = static_cast<float>(kSquareCells);
    const cv::Point2d p0 = blackSquare[0], p1 = blackSquare[1], p2 = blackSquare[2],
                      p3 = blackSquare[3];
    const cv::Point2d d1 = p1 - p2, d2 = p3 - p2, d3 = p0 - p1 + p2 - p3;
    const double determinant = d1.cross(d2);
    if (std::abs(determinant) < 1e-9) {
        const std::vector<cv::Point2f> square{{0, 0}, {side, 0}, {side, side}, {0, side}};
        return cv::getPerspectiveTransform(square.data(), blackSquare.data());
    }
    const double g = d3.cross(d2) / determinant, h = d1.cross(d3) / determinant;
    const cv::Point2d u = (p1 - p0 + g * p1) / side, w = (p3 - p0 + h * p3) / side;
    return {u.x, w.x, p0.x, u.y, w.y, p0.y, g / side, h / side, 1.0};
}

// Points given in cells, where they lie in the image, and the image's grey there once sampled.
template <int kCount>
struct ProjectedPoints {
    float xs[kCount], ys[kCount], values[kCount];
    bool inside[kCount];
    int count = 0;

    void add(const cv::Matx33d& H, double x, double y) {
        const cv::Vec3d p = H * cv::Vec3d(x, y, 1.0);
        const bool ahead = p[2] > 0;  // else behind the camera, and put outside the image
        xs[count] = ahead ? static_cast<float>(p[0] / p[2]) : -1.0f;
        ys[count] = ahead ? static_cast<float>(p[1] / p[2]) : -1.0f;
        ++count;
    }
    // values[i] holds point i's grey where inside[i].
    void sample(const cv::Mat& gray) { sampleBilinearPoints(gray, xs, ys, count, values, inside); }
};

constexpr int kCells = kSampledCells * kSampledCells;
constexpr int kPointsPerCell = 9;  // the 3 by 3 around its centre

}  // namespace

void sampleCells(const cv::Mat& gray, const Quad& blackSquare, CellValues& cells) {
    const cv::Matx33d H = cellsToImage(blackSquare);
    ProjectedPoints<kPointsPerCell * kCells> points;
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            // Cell coordinates from the square's corner 0; the margin starts one cell out.
            const double cx = col - kMarginCells + 0.5, cy = row - kMarginCells + 0.5;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    points.add(H, cx + dx * kSampleOffset, cy + dy * kSampleOffset);
        }
    }
    points.sample(gray);
    constexpr float kOutside = std::numeric_limits<float>::quiet_NaN();
    for (int cell = 0; cell < kCells; ++cell) {
        float sum = 0.0f;
        int count = 0;
        for (int k = kPointsPerCell * cell; k < kPointsPerCell * (cell + 1); ++k) {
            if (!points.inside[k]) continue;
            sum += points.values[k];
            ++count;
        }
        cells[cell / kSampledCells][cell % kSampledCells] =
            count >= kMinInsideSamples ? sum / count : kOutside;
    }
}

bool darkRingInLightRing(const cv::Mat& gray, const Quad& blackSquare, float minContrast,
                         float minLightestCode) {
    const cv::Matx33d H = cellsToImage(blackSquare);
    ProjectedPoints<kCells> points;
    for (int row = 0; row < kSampledCells; ++row)
        for (int col = 0; col < kSampledCells; ++col)
            points.add(H, col - kMarginCells + 0.5, row - kMarginCells + 0.5);
    points.sample(gray);
    std::vector<float> border, margin;
    float lightestCode = -std::numeric_limits<float>::infinity();
    for (int k = 0; k < kCells; ++k) {
        if (!points.inside[k]) continue;
        const int row = k / kSampledCells, col = k % kSampledCells;
        if (isCodeCell(row, col))
            lightestCode = std::max(lightestCode, points.values[k]);
        else
            (isMarginCell(row, col) ? margin : border).push_back(points.values[k]);
    }
    if (border.size() < kMinRingCells || margin.size() < kMinRingCells) return false;
    const float ink = median(border), paper = median(margin);
    return paper - ink >= minContrast && lightestCode >= ink + minLightestCode * (paper - ink);
}

}  // namespace arv::detail
