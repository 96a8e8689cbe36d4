/*
 * Runs the viewer's frame loop. display reads a frame and processFrame turns it into shared state:
 * the scaled picture, its markers and their poses. The drawing steps then read that state in a
 * fixed order, background, models, heads-up display, before the buffers are swapped. Because the
 * state outlives a pass, a failed read simply draws the last good frame again.
 */
#include <GL/glew.h>

#include "display.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <memory>
#include <opencv2/highgui.hpp>

#include "background.h"
#include "frame_detection.h"
#include "frame_markers.h"
#include "frame_scaling.h"
#include "globals.h"
#include "hud_pass.h"
#include "model_placement.h"
#include "picture_overlay.h"
#include "pose_placement.h"
#include "program_options.h"
#include "runtime_files.h"
#include "scene_content.h"

bool processFrame(const cv::Mat& frame) {
    // Checked before any shared state changes, so the picture, markers and poses of the previous
    // frame still belong together.
    if (!arv::detail::fitsProcessingBounds(frame.size())) {
        std::printf("Error: frame too tall to process: %dx%d\n", frame.cols, frame.rows);
        return false;
    }
    // The markers followed up to the video's end are not where it starts again.
    // Every square found, read or not, gets the picture.
    if (!detector) detector.emplace(detectorOptions(viewerOptions.detection, true));
    if (playback.startedOver) detector->startInput();
    // Checked on the first frame only, since the frame's size is not known earlier and one warning
    // is enough.
    if (playback.framesRead == 1)
        warnOfCameraMismatch("arviewer", viewerOptions.detection, frame.size(),
                             playback.sourceName);
    const std::vector<arv::Detection> found = detector->detect(frame);
    const cv::Mat& scaled = detector->scaledImage();
    // Detections are in the full frame's pixels, while drawing happens on the scaled image, so the
    // markers are mapped from one size to the other.
    FrameMarkers inFrame =
        markersInFrame(found, frame.size(), scaled.size(),
                       viewerOptions.detection.mode == arv::DetectionMode::Robust);
    // Board poses come from the unmapped detections, so the camera here is the one for the full
    // frame's size, not the scaled one.
    if (viewerOptions.scene)
        boardPoses =
            scenesBoardPoses(*viewerOptions.scene, found,
                             arv::detail::cameraForFrame(viewerOptions.detection, frame.size()));
    // Markers and poses are replaced together because later code pairs them by index.
    detectedMarkers = std::move(inFrame.markers);
    detectedPoses = std::move(inFrame.poses);
    shownFrame = scaled;
    if (overlayEnabled)
        pastePictureOverMarkers(scaled, overlayPicture, detectedMarkers, {}, shownFrame);
    // Needs the new shownFrame, whose size the mesh has to match.
    meshForPoses(viewerOptions.detection, shownFrame.size(), shownFrameMesh);
    cv::waitKey(1);
    return true;
}

namespace {

// The frame as background: straightened on its mesh when it has one, as it is otherwise.
FrameProjection drawFrame(cv::Size window) {
    if (!shownFrameMesh) return drawBackground(shownFrame, window);
    // The drawer is built on first use and kept while the frame size stays the same, so the shader
    // files are not loaded again on each pass.
    if (!shownFrameDrawer || shownFrameDrawer->frameSize() != shownFrame.size())
        shownFrameDrawer = std::make_unique<StraightenedFrameDrawer>(
            findRuntimeFile("Straightened.v"), findRuntimeFile("Straightened.f"), *shownFrameMesh);
    // Only the painting differs from the plain background; viewport, depth clearing and projection
    // are shared. The painter can ignore its argument because GL's viewport is already set.
    return drawBackground(shownFrame, window,
                          [](const FrameViewport&) { shownFrameDrawer->draw(shownFrame); });
}

// The models in 3D on the markers' poses, seen through the camera that filmed the frame (its
// straightened view when the frame is drawn straightened).
void placeModelsInThreeDimensions(const FrameProjection& frame) {
    // Before the first good frame there is no size to build a camera projection from.
    if (shownFrame.empty()) return;
    const cv::Size frameSize(frame.width, frame.height);
    const arv::detail::DetectionOptions& options = viewerOptions.detection;
    // The depth range is measured in the smallest side anything stands on.
    const double nearSide = viewerOptions.scene
                                ? smallestSide(*viewerOptions.scene, options.markerSide)
                                : options.markerSide;
    const glm::mat4 projection =
        cameraProjection(drawingCamera(options, shownFrameMesh, frameSize), frameSize, nearSide);
    if (viewerOptions.scene) {
        // Built in marker order, so ids[i] goes with detectedPoses[i].
        std::vector<int> ids;
        for (const arv::detail::Marker& marker : detectedMarkers) ids.push_back(marker.id);
        drawPlacedContent(
            placeContent(*viewerOptions.scene, ids, detectedPoses, options.markerSide, boardPoses),
            detectedMarkers, sceneModels, projection, sceneRenderer);
        // A scene's models replace the viewer's own, which must not be drawn as well.
        return;
    }
    placeModelsOnPoses(detectedMarkers, detectedPoses, projection, options.markerSide, modelBounds,
                       sceneRenderer);
}

}  // namespace

void display() {
    // While this returns true no frame is read, so the video stands still where it was paused.
    if (hud && drawPausedPass(*hud, {glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT)})) {
        glutSwapBuffers();
        return;
    }
    cv::Mat frame;
    const bool frameRead = readNextFrame(videoSource, playback, frame);
    // processFrame is skipped when the read failed, as frame then holds no picture.
    const bool frameProcessed = frameRead && processFrame(frame);
    const cv::Size window(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    // Runs even without a new frame, drawing shownFrame as the last good pass left it.
    const FrameProjection projection = drawFrame(window);
    if (viewerOptions.detection.pose) {
        placeModelsInThreeDimensions(projection);
    } else {
        placeModels(detectedMarkers, projection, sceneRenderer);
    }
    // Drawn after the models so that its marks lie over them.
    if (hud)
        drawHudOverPass(
            *hud,
            {shownFrame, detectedMarkers, detectedPoses, viewerOptions.detection, shownFrameMesh},
            window);
    // Comes before the swap, after which the contents of the back buffer are undefined.
    finishPass(frameRead, frameProcessed, window, playback);
    glutSwapBuffers();
}
