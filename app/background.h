#pragma once

#include <glm/mat4x4.hpp>
#include <opencv2/core.hpp>

// The projection that goes with the frame drawn as background: models are placed in the
// frame's pixel grid, so the scale of y follows the frame's aspect ratio.
struct FrameProjection {
    int width = 0;
    int height = 0;
    float aspect = 0.0f;
    glm::mat4 projMat{1.0f};
};

// The frame as glDrawPixels reads it: bottom row first, red-green-blue, rows packed.
void makeBackgroundBuffer(const cv::Mat& shownFrame, cv::Mat& buffer);

// Draws the frame at the window's lower-left corner, clears the depth buffer so the
// background never hides a model, and loads the projection for the frame's aspect ratio.
FrameProjection drawBackground(const cv::Mat& shownFrame);
