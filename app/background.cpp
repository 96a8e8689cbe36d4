#include <GL/glew.h>

#include "background.h"

#include <glm/gtc/matrix_transform.hpp>
#include <opencv2/imgproc.hpp>

void makeBackgroundBuffer(const cv::Mat& shownFrame, cv::Mat& buffer) {
    if (shownFrame.empty()) {
        buffer.release();
        return;
    }
    cv::Mat flipped;
    cv::flip(shownFrame, flipped, 0);
    cv::cvtColor(flipped, buffer, cv::COLOR_BGR2RGB);
}

FrameProjection drawBackground(const cv::Mat& shownFrame) {
    FrameProjection projection;
    projection.width = shownFrame.cols;
    projection.height = shownFrame.rows;

    cv::Mat buffer;
    makeBackgroundBuffer(shownFrame, buffer);
    glDrawPixels(projection.width, projection.height, GL_RGB, GL_UNSIGNED_BYTE,
                 buffer.empty() ? nullptr : buffer.data);

    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    projection.aspect =
        static_cast<float>(projection.width) / static_cast<float>(projection.height);
    glScalef(1.0f, projection.aspect, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    projection.projMat = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, projection.aspect, 1.0f));
    return projection;
}
