/*
 * Checks the camera-picture background at two levels. The pixel buffer built from a frame is
 * compared with a reference conversion, which needs no window; the drawing itself is read back
 * from the GL window and compared by colour. The window tests call ensureGlWindow first, and
 * glFinish before reading.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "background.h"
#include "support/gl_window.h"
#include "support/reference_pass.h"

namespace {

cv::Mat readWindow(int width, int height) {
    cv::Mat pixels(height, width, CV_8UC3);
    // Rows of the Mat lie 3 * width bytes apart without padding, while GL's default alignment of 4
    // would pad widths such as 639.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data);
    return pixels;  // bottom row first, red-green-blue
}

}  // namespace

TEST(Background, BufferIsFrameFlippedWithChannelsSwapped) {
    // A single row has nothing to swap with; of 479 rows, row 239 is its own mirror.
    for (const cv::Size size : {cv::Size(640, 360), cv::Size(640, 1), cv::Size(640, 479)}) {
        cv::Mat frame(size, CV_8UC3);
        cv::randu(frame, 0, 256);
        cv::Mat buffer;
        makeBackgroundBuffer(frame, buffer);
        const cv::Mat expected = referenceBackgroundBuffer(frame);
        ASSERT_EQ(buffer.size(), size);
        ASSERT_TRUE(buffer.isContinuous());
        EXPECT_EQ(cv::norm(buffer, expected, cv::NORM_INF), 0) << size;
    }
}

TEST(Background, WindowShowsFrameUprightInTrueColour) {
    ensureGlWindow();
    // Blue in the frame's byte order, with its top 40 rows red.
    cv::Mat frame(360, 640, CV_8UC3, cv::Scalar(255, 0, 0));
    frame.rowRange(0, 40).setTo(cv::Scalar(0, 0, 255));

    const FrameProjection projection = drawBackground(frame, {640, 360});
    glFinish();
    const cv::Mat window = readWindow(640, 360);

    // Readback starts at the bottom, so frame row 0 is window row 359.
    EXPECT_EQ(window.at<cv::Vec3b>(359, 320), cv::Vec3b(255, 0, 0)) << "top row is red";
    EXPECT_EQ(window.at<cv::Vec3b>(0, 320), cv::Vec3b(0, 0, 255)) << "bottom row is blue";
    EXPECT_EQ(projection.width, 640);
    EXPECT_EQ(projection.height, 360);
    EXPECT_FLOAT_EQ(projection.aspect, 640.0f / 360.0f);
    EXPECT_FLOAT_EQ(projection.projMat[1][1], projection.aspect);
    EXPECT_FLOAT_EQ(projection.projMat[0][0], 1.0f);
}

TEST(Background, EmptyFrameDrawsNothing) {
    ensureGlWindow();
    cv::Mat frame(360, 640, CV_8UC3, cv::Scalar(0, 255, 0));
    drawBackground(frame, {640, 360});
    // Green must survive this call: a clear or a stale redraw in another colour would show.
    drawBackground(cv::Mat(), {640, 360});
    glFinish();
    EXPECT_EQ(readWindow(640, 360).at<cv::Vec3b>(100, 100), cv::Vec3b(0, 255, 0));
}
