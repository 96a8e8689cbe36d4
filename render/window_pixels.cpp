/*
 * Copies the window's back buffer into a newly allocated Mat, whose rows have no padding, hence
 * the pack alignment of 1.
 */
#include <GL/glew.h>

#include "window_pixels.h"

#include <opencv2/imgproc.hpp>

cv::Mat readWindow(cv::Size window) {
    cv::Mat picture(window, CV_8UC3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, window.width, window.height, GL_BGR, GL_UNSIGNED_BYTE, picture.data);
    cv::flip(picture, picture, 0);  // GL's rows run bottom to top
    return picture;
}
