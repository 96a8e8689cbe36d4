#include <GL/glew.h>

#include "display.h"

#include <GL/freeglut.h>

#include <opencv2/highgui.hpp>

#include "background.h"
#include "detect_markers.h"
#include "frame_scaling.h"
#include "globals.h"

void processFrame(const cv::Mat& frame) {
    cv::Mat resized, gray;
    scaleFrame(frame, resized);
    toGray(resized, gray);
    std::vector<cv::Mat> canonicalMarkers;
    detectMarkers(gray, detectedMarkers, canonicalMarkers);
    shownFrame = resized;
    cv::waitKey(1);
}

void display() {
    cv::Mat frame;
    if (videoSource.read(frame)) processFrame(frame);
    drawBackground(shownFrame);
    glutSwapBuffers();
}
