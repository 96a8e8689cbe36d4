#include <GL/glew.h>

#include "display.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <opencv2/highgui.hpp>

#include "background.h"
#include "frame_detection.h"
#include "frame_scaling.h"
#include "globals.h"
#include "model_placement.h"
#include "picture_overlay.h"
#include "pose_placement.h"
#include "program_options.h"

bool processFrame(const cv::Mat& frame) {
    if (!fitsProcessingBounds(frame.size())) {
        std::printf("Error: frame too tall to process: %dx%d\n", frame.cols, frame.rows);
        return false;
    }
    // The markers followed up to the video's end are not where it starts again.
    if (playback.startedOver) forgetTracks(lastDetection);
    if (playback.framesRead == 1)
        warnOfCameraMismatch("arviewer", viewerOptions.detection, frame.size(),
                             playback.sourceName);
    findMarkersInFrame(frame, viewerOptions.detection, lastDetection);
    detectedMarkers = lastDetection.markers;
    shownFrame = lastDetection.resized;
    if (overlayEnabled)
        pastePictureOverMarkers(lastDetection.resized, overlayPicture, detectedMarkers,
                                lastDetection.canonicalMarkers, shownFrame);
    straightenForPoses(viewerOptions.detection, shownFrameLens, shownFrame);
    cv::waitKey(1);
    return true;
}

namespace {

// The models in 3D on the markers' poses, seen through the camera that filmed the frame (its
// straightened view when the frame is drawn straightened).
void placeModelsInThreeDimensions(const FrameProjection& frame) {
    if (shownFrame.empty()) return;
    const cv::Size frameSize(frame.width, frame.height);
    const DetectionOptions& options = viewerOptions.detection;
    const glm::mat4 projection = cameraProjection(drawingCamera(options, shownFrameLens, frameSize),
                                                  frameSize, options.markerSide);
    placeModelsOnPoses(detectedMarkers, lastDetection.poses, projection, options.markerSide,
                       modelBounds, sceneRenderer);
}

}  // namespace

void display() {
    cv::Mat frame;
    const bool frameRead = readNextFrame(videoSource, playback, frame);
    const bool frameProcessed = frameRead && processFrame(frame);
    const cv::Size window(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    const FrameProjection projection = drawBackground(shownFrame, window);
    if (viewerOptions.detection.pose) {
        placeModelsInThreeDimensions(projection);
    } else {
        placeModels(detectedMarkers, projection, sceneRenderer);
    }
    finishPass(frameRead, frameProcessed, window, playback);
    glutSwapBuffers();
}
