#include "grey_shrink.h"

#include <opencv2/imgproc.hpp>

namespace arv::detail {

namespace {

bool wholeRatio(cv::Size from, cv::Size to) {
    return from.width % to.width == 0 && from.height % to.height == 0;
}

bool halvesExactly(cv::Size size) { return size.width % 2 == 0 && size.height % 2 == 0; }

bool atLeastTwice(cv::Size from, cv::Size to) {
    return from.width >= 2 * to.width && from.height >= 2 * to.height;
}

}  // namespace

void shrinkGrey(const cv::Mat& grey, cv::Size size, cv::Mat& shrunk) {
    if (wholeRatio(grey.size(), size)) {
        cv::resize(grey, shrunk, size, 0, 0, cv::INTER_AREA);
        return;
    }
    cv::Mat reduced = grey;
    while (atLeastTwice(reduced.size(), size)) {
        if (!halvesExactly(reduced.size())) {
            cv::resize(grey, shrunk, size, 0, 0, cv::INTER_AREA);
            return;
        }
        cv::Mat half;
        cv::resize(reduced, half, reduced.size() / 2, 0, 0, cv::INTER_AREA);
        reduced = half;
    }
    cv::resize(reduced, shrunk, size, 0, 0, cv::INTER_LINEAR);
}

}  // namespace arv::detail
