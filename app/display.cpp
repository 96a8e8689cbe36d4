#include <GL/glew.h>

#include "display.h"

#include <GL/freeglut.h>

#include <opencv2/highgui.hpp>

#include "background.h"
#include "frame_detection.h"
#include "globals.h"
#include "model_placement.h"
#include "picture_overlay.h"
#include "pose_placement.h"

void processFrame(const cv::Mat& frame) {
    findMarkersInFrame(frame, detectionOptions, lastDetection);
    detectedMarkers = lastDetection.markers;
    shownFrame = lastDetection.resized;
    if (overlayEnabled)
        pastePictureOverMarkers(lastDetection.resized, overlayPicture, detectedMarkers,
                                lastDetection.canonicalMarkers, shownFrame);
    cv::waitKey(1);
}

namespace {

// The models in 3D on the markers' poses, seen through the camera that filmed the frame.
void placeModelsInThreeDimensions(const FrameProjection& frame) {
    if (shownFrame.empty()) return;
    const FrameViewport viewport{
        {glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT)}, {0.0, 0.0}, 1.0};
    const cv::Size frameSize(frame.width, frame.height);
    const glm::mat4 projection = cameraProjection(cameraForFrame(detectionOptions, frameSize),
                                                  frameSize, viewport, detectionOptions.markerSide);
    placeModelsOnPoses(detectedMarkers, lastDetection.poses, projection,
                       detectionOptions.markerSide, modelBounds, sceneRenderer);
}

}  // namespace

void display() {
    cv::Mat frame;
    if (videoSource.read(frame)) processFrame(frame);
    const FrameProjection projection = drawBackground(shownFrame);
    if (detectionOptions.pose) {
        placeModelsInThreeDimensions(projection);
    } else {
        placeModels(detectedMarkers, projection, sceneRenderer);
    }
    glutSwapBuffers();
}
