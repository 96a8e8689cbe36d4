#pragma once

#include <opencv2/core.hpp>

// Every frame is processed at this width, whatever the source delivers.
constexpr int kProcessingWidth = 640;

// Height of a frame of the given size once scaled to kProcessingWidth: the exact quotient
// truncated toward zero, but never less than one row, because a 0-row image cannot be made.
int scaledHeight(cv::Size frameSize);

// Scales a captured frame to kProcessingWidth (bilinear) and makes its grey version.
void scaleFrame(const cv::Mat& frame, cv::Mat& resized);
void toGray(const cv::Mat& resized, cv::Mat& gray);
