#pragma once

#include <opencv2/core.hpp>

// Where the frame's pixels land in the window: the frame's bottom-left corner at origin
// (window pixels from the window's bottom-left corner), each frame pixel scale window pixels
// across, drawn the frame's size times scale.
struct FrameViewport {
    cv::Size window;
    cv::Point origin{0, 0};
    double scale = 1.0;
    cv::Size drawn;

    // The frame exactly fills the window, one frame pixel to one window pixel.
    bool fillsWindow() const { return drawn == window && scale == 1.0; }
};

// The frame as large as fits in the window with its aspect ratio kept, centred: bars left and
// right, or above and below, where the shapes differ. An empty frame or window draws nothing.
FrameViewport fitFrameToWindow(cv::Size frame, cv::Size window);
