#pragma once

#include <opencv2/core.hpp>

namespace arv::detail {

// Every frame is processed at this width, whatever the source delivers.
constexpr int kProcessingWidth = 640;

// Frames that would be taller than this once scaled to kProcessingWidth are refused: 6.4 times
// as tall as wide, where a portrait phone video is 1.8 times and a tall panorama 4. At most
// 640 x 4096 x 3 bytes (7.9 MB) are made of any frame, whatever its shape.
constexpr int kMaxProcessingRows = 4096;

// Whether a frame of this size can be processed: not empty, and not too tall once scaled.
bool fitsProcessingBounds(cv::Size frameSize);

// Height of a frame of the given size once scaled to kProcessingWidth: the exact quotient
// truncated toward zero, but never less than one row, because a 0-row image cannot be made.
int scaledHeight(cv::Size frameSize);
// The frame's size once scaled: kProcessingWidth by scaledHeight.
cv::Size processingSize(cv::Size frameSize);

// Scales a captured frame (colour, BGR or BGRA, or grey) to kProcessingWidth (bilinear) and
// makes its grey version.
void scaleFrame(const cv::Mat& frame, cv::Mat& resized);
void toGray(const cv::Mat& resized, cv::Mat& gray);

}  // namespace arv::detail
