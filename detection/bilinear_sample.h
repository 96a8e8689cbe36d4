#pragma once

#include <cmath>
#include <opencv2/core.hpp>

// The grey value at a sub-pixel position of an 8-bit image (pixel centres at whole numbers),
// interpolated between the four nearest pixels; false when the position is not surrounded by
// pixels of the image.
inline bool sampleBilinear(const cv::Mat& gray, float x, float y, float& value) {
    if (!(x >= 0.0f && y >= 0.0f && x <= gray.cols - 1.0f && y <= gray.rows - 1.0f)) return false;
    const int x0 = std::min(static_cast<int>(x), gray.cols - 2 < 0 ? 0 : gray.cols - 2);
    const int y0 = std::min(static_cast<int>(y), gray.rows - 2 < 0 ? 0 : gray.rows - 2);
    const float fx = x - x0, fy = y - y0;
    const uchar* top = gray.ptr(y0) + x0;
    const uchar* bottom = gray.rows > 1 ? top + gray.step[0] : top;
    const int right = gray.cols > 1 ? 1 : 0;
    const float upper = top[0] + fx * (top[right] - top[0]);
    const float lower = bottom[0] + fx * (bottom[right] - bottom[0]);
    value = upper + fy * (lower - upper);
    return true;
}
