#include "local_range_threshold.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

namespace arv::detail {

namespace {

// One row: 255 where the pixel is nearer the darkest than the brightest grey of its window
// (2·pixel < darkest + brightest; the window holds the pixel, so neither difference is
// negative) and the range is at least minContrast.
void classifyRow(const uchar* pixels, const uchar* lo, const uchar* hi, int count, int minContrast,
                 uchar* out) {
    int x = 0;
#if CV_SIMD
    const cv::v_uint8 contrast = cv::vx_setall_u8(static_cast<uchar>(minContrast));
    for (; x + cv::v_uint8::nlanes <= count; x += cv::v_uint8::nlanes) {
        const cv::v_uint8 l = cv::vx_load(lo + x), h = cv::vx_load(hi + x);
        const cv::v_uint8 p = cv::vx_load(pixels + x);
        cv::v_store(out + x, ((h - l) >= contrast) & ((p - l) < (h - p)));
    }
#endif
    for (; x < count; ++x) {
        const bool contrasted = hi[x] - lo[x] >= minContrast;
        out[x] = contrasted && pixels[x] - lo[x] < hi[x] - pixels[x] ? 255 : 0;
    }
}

}  // namespace

void binarizeByLocalRange(const cv::Mat& gray, int minContrast, cv::Mat& dark) {
    CV_Assert(gray.type() == CV_8UC1 && minContrast >= 0 && minContrast <= 255);
    const cv::Mat window =
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kThresholdWindow, kThresholdWindow));
    // The darkest grey goes into dark and is replaced there, pixel by pixel, by the result: one
    // frame-sized buffer fewer to allocate and fault in every frame.
    cv::Mat brightest;
    cv::dilate(gray, brightest, window);
    if (dark.data == gray.data) dark.release();  // never overwrite the input
    cv::erode(gray, dark, window);
    for (int y = 0; y < gray.rows; ++y)
        classifyRow(gray.ptr(y), dark.ptr(y), brightest.ptr(y), gray.cols, minContrast,
                    dark.ptr(y));
}

}  // namespace arv::detail
