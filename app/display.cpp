#include <GL/glew.h>

#include "display.h"

#include <GL/freeglut.h>

#include <opencv2/highgui.hpp>

#include "background.h"
#include "frame_detection.h"
#include "globals.h"
#include "model_placement.h"
#include "picture_overlay.h"

void processFrame(const cv::Mat& frame) {
    FrameDetection found;
    findMarkersInFrame(frame, detectionOptions, found);
    detectedMarkers = std::move(found.markers);
    shownFrame = found.resized;
    if (overlayEnabled)
        pastePictureOverMarkers(found.resized, overlayPicture, detectedMarkers,
                                found.canonicalMarkers, shownFrame);
    cv::waitKey(1);
}

void display() {
    cv::Mat frame;
    if (videoSource.read(frame)) processFrame(frame);
    const FrameProjection projection = drawBackground(shownFrame);
    placeModels(detectedMarkers, projection, sceneRenderer);
    glutSwapBuffers();
}
