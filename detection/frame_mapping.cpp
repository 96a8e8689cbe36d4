/*
 * Maps points between an image and its resized copy by a ratio per axis, shifting by half a pixel
 * so that it scales about the image's edge, not the centre of pixel 0. The float overloads only
 * wrap the double ones.
 */
#include "frame_mapping.h"

namespace arv::detail {

namespace {

cv::Point2d scales(cv::Size sourceSize, cv::Size frameSize) {
    return {static_cast<double>(sourceSize.width) / frameSize.width,
            static_cast<double>(sourceSize.height) / frameSize.height};
}

}  // namespace

cv::Point2d sourceToFrame(cv::Point2d p, cv::Size sourceSize, cv::Size frameSize) {
    const cv::Point2d s = scales(sourceSize, frameSize);
    // Halving 1280 to 640 gives s.x = 2, so source x = 0 lands at 0.5 / 2 - 0.5 = -0.25.
    return {(p.x + 0.5) / s.x - 0.5, (p.y + 0.5) / s.y - 0.5};
}

cv::Point2d frameToSource(cv::Point2d p, cv::Size sourceSize, cv::Size frameSize) {
    const cv::Point2d s = scales(sourceSize, frameSize);
    return {(p.x + 0.5) * s.x - 0.5, (p.y + 0.5) * s.y - 0.5};
}

cv::Point2f sourceToFrame(cv::Point2f p, cv::Size sourceSize, cv::Size frameSize) {
    return cv::Point2f(sourceToFrame(cv::Point2d(p), sourceSize, frameSize));
}

cv::Point2f frameToSource(cv::Point2f p, cv::Size sourceSize, cv::Size frameSize) {
    return cv::Point2f(frameToSource(cv::Point2d(p), sourceSize, frameSize));
}

}  // namespace arv::detail
