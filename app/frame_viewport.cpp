#include "frame_viewport.h"

#include <algorithm>
#include <cmath>

FrameViewport fitFrameToWindow(cv::Size frame, cv::Size window) {
    FrameViewport viewport;
    viewport.window = window;
    if (frame.empty() || window.empty()) return viewport;
    viewport.scale = std::min(static_cast<double>(window.width) / frame.width,
                              static_cast<double>(window.height) / frame.height);
    // At least one window pixel each way, so that even a frame of extreme shape shows.
    viewport.drawn = {std::max(1, static_cast<int>(std::lround(frame.width * viewport.scale))),
                      std::max(1, static_cast<int>(std::lround(frame.height * viewport.scale)))};
    viewport.origin = {(window.width - viewport.drawn.width) / 2,
                       (window.height - viewport.drawn.height) / 2};
    return viewport;
}
