#pragma once

#include <opencv2/core.hpp>

// Where the frame's pixels land in the window: the frame's bottom-left corner at origin
// (window pixels from the window's bottom-left corner), each frame pixel scale window pixels
// across.
struct FrameViewport {
    cv::Size window;
    cv::Point2d origin{0.0, 0.0};
    double scale = 1.0;
};
