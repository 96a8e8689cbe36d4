#include "frame_scaling.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace arv::detail {

int scaledHeight(cv::Size frameSize) {
    const int height = static_cast<int>(640.0 / frameSize.width * frameSize.height);
    return std::max(1, height);
}

cv::Size processingSize(cv::Size frameSize) { return {kProcessingWidth, scaledHeight(frameSize)}; }

bool fitsProcessingBounds(cv::Size frameSize) {
    if (frameSize.width <= 0 || frameSize.height <= 0) return false;
    // In double precision: the int quotient could overflow for extreme shapes.
    return 640.0 / frameSize.width * frameSize.height < kMaxProcessingRows + 1.0;
}

void scaleFrame(const cv::Mat& frame, cv::Mat& resized) {
    cv::resize(frame, resized, processingSize(frame.size()), 0, 0, cv::INTER_LINEAR);
}

void toGray(const cv::Mat& resized, cv::Mat& gray) {
    // A grey camera's frames, or a picture read as grey, have no colours to convert.
    if (resized.channels() == 1) {
        resized.copyTo(gray);
        return;
    }
    cv::cvtColor(resized, gray, cv::COLOR_BGR2GRAY, 0);
}

}  // namespace arv::detail
