/*
 * Draws a video frame as the window's background and leaves GL ready for models on top of it. The
 * two-argument drawBackground gives the other one a painter that flips, scales and converts the
 * frame and writes it with glDrawPixels. The other fits the frame to the window, sets the
 * viewport, runs the painter, then clears depth and loads the projection. A current GL context is
 * needed.
 */
#include <GL/glew.h>

#include "background.h"

#include <glm/gtc/matrix_transform.hpp>
#include <opencv2/imgproc.hpp>

void makeBackgroundBuffer(const cv::Mat& shownFrame, cv::Mat& buffer, cv::Size size) {
    // Releasing the buffer leaves it 0x0, so the draw call that follows has no pixels to read.
    if (shownFrame.empty()) {
        buffer.release();
        return;
    }
    cv::Mat flipped;
    cv::flip(shownFrame, flipped, 0);
    if (!size.empty() && size != shownFrame.size())
        cv::resize(flipped, flipped, size, 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(flipped, buffer, cv::COLOR_BGR2RGB);
}

FrameProjection drawBackground(const cv::Mat& shownFrame, cv::Size window) {
    return drawBackground(shownFrame, window, [&shownFrame](const FrameViewport& viewport) {
        cv::Mat buffer;
        makeBackgroundBuffer(shownFrame, buffer, viewport.drawn);
        // Window coordinates bypass the matrices, so what the previous pass left loaded cannot
        // move the frame.
        glWindowPos2i(viewport.origin.x, viewport.origin.y);
        // Rows of any width: the buffer is packed, whatever the drawn width.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDrawPixels(buffer.cols, buffer.rows, GL_RGB, GL_UNSIGNED_BYTE,
                     buffer.empty() ? nullptr : buffer.data);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    });
}

FrameProjection drawBackground(const cv::Mat& shownFrame, cv::Size window,
                               const std::function<void(const FrameViewport&)>& paintFrame) {
    FrameProjection projection;
    projection.width = shownFrame.cols;
    projection.height = shownFrame.rows;
    projection.viewport = fitFrameToWindow(shownFrame.size(), window);
    const FrameViewport& viewport = projection.viewport;

    if (!shownFrame.empty())
        glViewport(viewport.origin.x, viewport.origin.y, viewport.drawn.width,
                   viewport.drawn.height);
    // Bars stay black rather than showing whatever an earlier, larger frame left there.
    if (!shownFrame.empty() && !viewport.fillsWindow()) glClear(GL_COLOR_BUFFER_BIT);
    paintFrame(viewport);

    // Has to follow paintFrame, whose drawing may write depth too.
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // For 640x480 this is 1.333: one unit spans 320 frame pixels along x and 240 * 1.333 = 320
    // along y, so shapes keep their proportions.
    projection.aspect =
        static_cast<float>(projection.width) / static_cast<float>(projection.height);
    glScalef(1.0f, projection.aspect, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    projection.projMat = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, projection.aspect, 1.0f));
    return projection;
}
