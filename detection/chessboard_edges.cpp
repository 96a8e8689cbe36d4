#include "chessboard_edges.h"

#include <algorithm>
#include <cmath>
#include <opencv2/calib3d.hpp>

#include "bilinear_sample.h"

namespace arv::detail {

namespace {

// Each quadrant's tone is the mean of a 3x3 grid of samples about its centre, a quarter of a
// square from the corner each way: well inside the square, clear of its edges, which the
// extrapolated corners (lens distortion is not modelled) may miss by a little.
constexpr float kQuadrantCentre = 0.25f;
constexpr float kSampleSpread = 0.1f;
constexpr int kPerQuadrant = 9;

// The tones of the four quadrants about each point (in squares, on the board), clockwise from
// the top left, sampled in grey through the board's homography. A point whose samples leave
// the view gets flat tones, which look like no corner.
std::vector<cv::Vec4f> quadrantTones(const cv::Mat& grey, const cv::Mat& boardToView,
                                     const std::vector<cv::Point2f>& points) {
    const cv::Point2f quadrants[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<cv::Point2f> onBoard;
    for (const cv::Point2f& point : points) {
        for (const cv::Point2f& quadrant : quadrants) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    onBoard.push_back(point + quadrant * kQuadrantCentre +
                                      cv::Point2f(dx, dy) * kSampleSpread);
                }
            }
        }
    }
    std::vector<cv::Point2f> inView;
    cv::perspectiveTransform(onBoard, inView, boardToView);
    std::vector<cv::Vec4f> tones(points.size());
    std::vector<bool> inside(points.size(), true);
    for (size_t i = 0; i < inView.size(); ++i) {
        const size_t point = i / (4 * kPerQuadrant);
        float value = 0.0f;
        inside[point] = inside[point] && sampleBilinear(grey, inView[i].x, inView[i].y, value);
        tones[point][(i / kPerQuadrant) % 4] += value / kPerQuadrant;
    }
    for (size_t point = 0; point < points.size(); ++point) {
        if (!inside[point]) tones[point] = cv::Vec4f();
    }
    return tones;
}

// How far the two diagonal pairs' tones are apart, and how far apart the tones within a pair
// are: an inner corner has the first large and the second small; the point where two edge
// squares meet the white margin has one pair as far apart as two squares.
float pairGap(const cv::Vec4f& q) { return std::abs((q[0] + q[2]) - (q[1] + q[3])) / 2; }
float withinPair(const cv::Vec4f& q) {
    return std::max(std::abs(q[0] - q[2]), std::abs(q[1] - q[3]));
}

// Half the contrast each way: the margin's point has a pair gap of half of it and a gap
// within a pair of all of it.
bool looksLikeCorner(const cv::Vec4f& tones, float contrast) {
    return pairGap(tones) > contrast / 2 && withinPair(tones) < contrast / 2;
}

// Half or more of points look like inner corners.
bool edgeGoesOn(const std::vector<cv::Vec4f>& tones, float contrast) {
    const auto corners = std::count_if(tones.begin(), tones.end(), [&](const cv::Vec4f& t) {
        return looksLikeCorner(t, contrast);
    });
    return 2 * corners >= static_cast<long>(tones.size());
}

// Far more lines than any printed board has past the found ones: a bound for a view whose
// pattern goes on and on, such as tiles.
constexpr int kMaxLinesMore = 100;

std::vector<cv::Point2f> boardLine(cv::Point2f from, cv::Point2f step, int count) {
    std::vector<cv::Point2f> points;
    for (int k = 0; k < count; ++k) points.push_back(from + step * static_cast<float>(k));
    return points;
}

}  // namespace

cv::Size seemingBoardCorners(const cv::Mat& grey, cv::Size innerCorners,
                             const std::vector<cv::Point2f>& corners) {
    std::vector<cv::Point2f> onBoard;
    for (int row = 0; row < innerCorners.height; ++row) {
        const std::vector<cv::Point2f> line =
            boardLine({0.0f, static_cast<float>(row)}, {1, 0}, innerCorners.width);
        onBoard.insert(onBoard.end(), line.begin(), line.end());
    }
    const cv::Mat boardToView = cv::findHomography(onBoard, corners);
    if (boardToView.empty()) return innerCorners;

    // The found corners' own contrast: their median gap between diagonal pairs.
    std::vector<float> gaps;
    for (const cv::Vec4f& tones : quadrantTones(grey, boardToView, onBoard))
        gaps.push_back(pairGap(tones));
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const float contrast = gaps[gaps.size() / 2];

    // Lines of count points from first, step apart, then the next line out, until one does
    // not look like corners.
    const auto linesMore = [&](cv::Point2f first, cv::Point2f step, cv::Point2f out, int count) {
        int lines = 0;
        while (lines < kMaxLinesMore &&
               edgeGoesOn(quadrantTones(
                              grey, boardToView,
                              boardLine(first + out * static_cast<float>(lines + 1), step, count)),
                          contrast)) {
            ++lines;
        }
        return lines;
    };
    const cv::Point2f last(innerCorners.width - 1.0f, innerCorners.height - 1.0f);
    const int cols = innerCorners.width, rows = innerCorners.height;
    return {cols + linesMore({0, 0}, {0, 1}, {-1, 0}, rows) +
                linesMore({last.x, 0}, {0, 1}, {1, 0}, rows),
            rows + linesMore({0, 0}, {1, 0}, {0, -1}, cols) +
                linesMore({0, last.y}, {1, 0}, {0, 1}, cols)};
}

}  // namespace arv::detail
