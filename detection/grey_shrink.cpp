/*
 * Shrinks a grey image either in one area step, when both sides divide evenly, or by one bilinear
 * resize to a power-of-two multiple of the target followed by exact halvings.
 */
#include "grey_shrink.h"

#include <opencv2/imgproc.hpp>

namespace arv::detail {

namespace {

bool wholeRatio(cv::Size from, cv::Size to) {
    return from.width % to.width == 0 && from.height % to.height == 0;
}

// The size, doubled while the source is at least twice as large again.
cv::Size halvingStart(cv::Size from, cv::Size to) {
    // From 1600 x 900 to 640 x 360, one doubling gives 1280 x 720; the next would need a source of
    // 2560.
    cv::Size start = to;
    while (from.width >= 2 * start.width && from.height >= 2 * start.height) start = start * 2;
    return start;
}

}  // namespace

void shrinkGrey(const cv::Mat& grey, cv::Size size, cv::Mat& shrunk) {
    if (wholeRatio(grey.size(), size)) {
        cv::resize(grey, shrunk, size, 0, 0, cv::INTER_AREA);
        return;
    }
    cv::Mat reduced;
    cv::resize(grey, reduced, halvingStart(grey.size(), size), 0, 0, cv::INTER_LINEAR);
    // Ends exactly at size because the start is size doubled a whole number of times; no halving
    // rounds.
    while (reduced.size() != size) {
        cv::Mat half;
        cv::resize(reduced, half, reduced.size() / 2, 0, 0, cv::INTER_AREA);
        reduced = half;
    }
    shrunk = reduced;
}

}  // namespace arv::detail
