#pragma once

#include <functional>
#include <glm/mat4x4.hpp>
#include <opencv2/core.hpp>

#include "frame_viewport.h"

// The projection that goes with the frame drawn as background: models are placed in the
// frame's pixel grid, so the scale of y follows the frame's aspect ratio; and where in the
// window the frame is drawn.
struct FrameProjection {
    int width = 0;
    int height = 0;
    float aspect = 0.0f;
    glm::mat4 projMat{1.0f};
    FrameViewport viewport;
};

// The frame as glDrawPixels reads it: bottom row first, red-green-blue, rows packed; scaled
// (bilinear) to size when size differs from the frame's.
void makeBackgroundBuffer(const cv::Mat& shownFrame, cv::Mat& buffer, cv::Size size = {});

// Draws the frame as large as fits in a window of the given size, centred, with black bars
// where it does not fill the window (a frame that fills it exactly is drawn as it is, and the
// colour buffer is not cleared); clears the depth buffer so the background never hides a
// model; loads the projection for the frame's aspect ratio and sets the viewport to the drawn
// frame, so that models placed in the frame's pixel grid land on the frame as drawn.
FrameProjection drawBackground(const cv::Mat& shownFrame, cv::Size window);

// The same with paintFrame putting the frame's pixels where viewport says (GL's viewport is set
// to it when paintFrame runs) instead of the buffer above.
FrameProjection drawBackground(const cv::Mat& shownFrame, cv::Size window,
                               const std::function<void(const FrameViewport&)>& paintFrame);
