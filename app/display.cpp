#include <GL/glew.h>

#include "display.h"

#include <GL/freeglut.h>

#include <opencv2/highgui.hpp>

#include "background.h"
#include "detect_markers.h"
#include "frame_scaling.h"
#include "globals.h"
#include "model_placement.h"
#include "picture_overlay.h"

void processFrame(const cv::Mat& frame) {
    cv::Mat resized, gray;
    scaleFrame(frame, resized);
    toGray(resized, gray);
    std::vector<cv::Mat> canonicalMarkers;
    detectMarkers(gray, detectedMarkers, canonicalMarkers);
    shownFrame = resized;
    if (overlayEnabled)
        pastePictureOverMarkers(resized, overlayPicture, detectedMarkers, canonicalMarkers,
                                shownFrame);
    cv::waitKey(1);
}

void display() {
    cv::Mat frame;
    if (videoSource.read(frame)) processFrame(frame);
    const FrameProjection projection = drawBackground(shownFrame);
    placeModels(detectedMarkers, projection, sceneRenderer);
    glutSwapBuffers();
}
