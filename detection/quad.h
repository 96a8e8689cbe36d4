#pragma once

#include <array>
#include <opencv2/core.hpp>

namespace arv::detail {

// Four corners of a square as it appears in an image, clockwise as seen there (x to the
// right, y down), pixel centres at whole numbers.
using Quad = std::array<cv::Point2f, 4>;

// The mean length of the four sides.
inline float meanSideLength(const Quad& quad) {
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) sum += static_cast<float>(cv::norm(quad[(k + 1) % 4] - quad[k]));
    return sum / 4.0f;
}

inline cv::Point2f quadCentre(const Quad& quad) {
    return (quad[0] + quad[1] + quad[2] + quad[3]) / 4.0f;
}

}  // namespace arv::detail
