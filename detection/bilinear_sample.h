#pragma once

#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

namespace arv::detail {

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

#if CV_SIMD128
// sampleBilinear's interpolation at four points inside the image, its top-left pixels in
// columns x0 and rows y0 (the image at least 2x2).
inline cv::v_float32x4 bilinearFour(const cv::Mat& gray, const cv::v_float32x4& x,
                                    const cv::v_float32x4& y, const cv::v_int32x4& x0,
                                    const cv::v_int32x4& y0) {
    const cv::v_float32x4 fx = x - cv::v_cvt_f32(x0), fy = y - cv::v_cvt_f32(y0);
    int columns[4], rows[4], topLeft[4], topRight[4], bottomLeft[4], bottomRight[4];
    cv::v_store(columns, x0);
    cv::v_store(rows, y0);
    const size_t rowStep = gray.step[0];
    for (int k = 0; k < 4; ++k) {
        const uchar* top = gray.ptr(rows[k]) + columns[k];
        topLeft[k] = top[0], topRight[k] = top[1];
        bottomLeft[k] = top[rowStep], bottomRight[k] = top[rowStep + 1];
    }
    const cv::v_int32x4 tl = cv::v_load(topLeft), bl = cv::v_load(bottomLeft);
    const cv::v_float32x4 upper = cv::v_cvt_f32(tl) + fx * cv::v_cvt_f32(cv::v_load(topRight) - tl);
    const cv::v_float32x4 lower =
        cv::v_cvt_f32(bl) + fx * cv::v_cvt_f32(cv::v_load(bottomRight) - bl);
    return upper + fy * (lower - upper);
}
#endif

// sampleBilinear at count points (xs[i], ys[i]): values[i] where inside[i], four points at a
// time with the same arithmetic as one after another.
inline void sampleBilinearPoints(const cv::Mat& gray, const float* xs, const float* ys, int count,
                                 float* values, bool* inside) {
    int i = 0;
#if CV_SIMD128
    if (gray.cols > 1 && gray.rows > 1) {
        const cv::v_float32x4 zero = cv::v_setzero_f32();
        const cv::v_float32x4 lastX = cv::v_setall_f32(gray.cols - 1.0f);
        const cv::v_float32x4 lastY = cv::v_setall_f32(gray.rows - 1.0f);
        const cv::v_int32x4 lastX0 = cv::v_setall_s32(gray.cols - 2);
        const cv::v_int32x4 lastY0 = cv::v_setall_s32(gray.rows - 2);
        for (; i + 4 <= count; i += 4) {
            const cv::v_float32x4 x = cv::v_load(xs + i), y = cv::v_load(ys + i);
            const cv::v_float32x4 within = (x >= zero) & (y >= zero) & (x <= lastX) & (y <= lastY);
            const int mask = cv::v_signmask(within);
            for (int k = 0; k < 4; ++k) inside[i + k] = (mask >> k) & 1;
            // Points outside are sampled at the first pixel instead, and not used.
            const cv::v_int32x4 use = cv::v_reinterpret_as_s32(within);
            const cv::v_int32x4 x0 = cv::v_min(cv::v_trunc(x), lastX0) & use;
            const cv::v_int32x4 y0 = cv::v_min(cv::v_trunc(y), lastY0) & use;
            cv::v_store(values + i, bilinearFour(gray, x, y, x0, y0));
        }
    }
#endif
    for (; i < count; ++i) inside[i] = sampleBilinear(gray, xs[i], ys[i], values[i]);
}

// sampleBilinearPoints where every point is known to lie inside the image: no point is tested.
inline void sampleBilinearInside(const cv::Mat& gray, const float* xs, const float* ys, int count,
                                 float* values) {
    int i = 0;
#if CV_SIMD128
    if (gray.cols > 1 && gray.rows > 1) {
        const cv::v_int32x4 lastX0 = cv::v_setall_s32(gray.cols - 2);
        const cv::v_int32x4 lastY0 = cv::v_setall_s32(gray.rows - 2);
        for (; i + 4 <= count; i += 4) {
            const cv::v_float32x4 x = cv::v_load(xs + i), y = cv::v_load(ys + i);
            const cv::v_int32x4 x0 = cv::v_min(cv::v_trunc(x), lastX0);
            const cv::v_int32x4 y0 = cv::v_min(cv::v_trunc(y), lastY0);
            cv::v_store(values + i, bilinearFour(gray, x, y, x0, y0));
        }
    }
#endif
    for (; i < count; ++i) sampleBilinear(gray, xs[i], ys[i], values[i]);
}

// sampleBilinear at the points p + n·(start + i·step) for i from 0 until one of them lies
// outside the image or `samples` (at most kMaxLineSamples) are taken; the values go to
// values[i], and their count is returned.
constexpr int kMaxLineSamples = 64;
inline int sampleBilinearLine(const cv::Mat& gray, cv::Point2f p, cv::Point2f n, float start,
                              float step, int samples, float* values) {
    CV_DbgAssert(samples <= kMaxLineSamples);
    float xs[kMaxLineSamples], ys[kMaxLineSamples];
    bool inside[kMaxLineSamples];
    for (int i = 0; i < samples; ++i) {
        const float along = start + i * step;
        xs[i] = p.x + n.x * along, ys[i] = p.y + n.y * along;
    }
    // Each coordinate changes monotonically along the line, rounding included, so that when its
    // two ends lie inside the image every point between them does too.
    const auto within = [&](int i) {
        return xs[i] >= 0.0f && ys[i] >= 0.0f && xs[i] <= gray.cols - 1.0f &&
               ys[i] <= gray.rows - 1.0f;
    };
    if (samples > 0 && within(0) && within(samples - 1)) {
        sampleBilinearInside(gray, xs, ys, samples, values);
        return samples;
    }
    sampleBilinearPoints(gray, xs, ys, samples, values, inside);
    int count = 0;
    while (count < samples && inside[count]) ++count;
    return count;
}

}  // namespace arv::detail
