#include "hud_pass.h"

#include <cstdio>

#include "background.h"
#include "hud_drawer.h"
#include "pose_placement.h"
#include "snapshot_file.h"
#include "window_pixels.h"

namespace {

// Snapshots go into the working directory, where the viewer was started.
const char kSnapshotDir[] = ".";

// The status over what the pass has drawn, then the snapshot asked for, of the finished window.
void finishHud(HudState& hud, cv::Size window) {
    hud.rate.count(PassRate::Clock::now());
    drawHud({{}, statusTexts(hud.rate.perSecond(), hud.paused())}, window);
    if (hud.takeSnapshotRequest())
        std::printf("%s\n", saveSnapshot(readWindow(window), kSnapshotDir).c_str());
}

}  // namespace

DrawnFrame drawnFrame(const HudScene& scene, cv::Size window) {
    DrawnFrame frame;
    frame.frameSize = scene.frame.size();
    frame.viewport = fitFrameToWindow(frame.frameSize, window);
    frame.markerSide = scene.options.markerSide;
    if (scene.options.pose && !frame.frameSize.empty()) {
        frame.poseCamera = drawingCamera(scene.options, scene.mesh, frame.frameSize);
        if (scene.mesh) frame.lens = arv::detail::cameraForFrame(scene.options, frame.frameSize);
    }
    return frame;
}

void drawHudOverPass(HudState& hud, const HudScene& scene, cv::Size window) {
    drawHud(markerMarks(scene.markers, scene.poses, drawnFrame(scene, window)), window);
    if (hud.pauseDue()) hud.pause(readWindow(window));
    finishHud(hud, window);
}

bool drawPausedPass(HudState& hud, cv::Size window) {
    if (!hud.paused()) return false;
    drawBackground(hud.pausedPicture(), window);
    finishHud(hud, window);
    return true;
}
