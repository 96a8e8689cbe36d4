#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "bench_scenes.h"
#include "marker_scene.h"
#include "printed_square.h"
#include "square_view.h"
#include "wallpapers.h"

// Clips of one printed marker before the pose harness's camera (poseCamera), each frame with
// its true pose: what the video pose harness runs through the detectors in order. Sides are
// pixels of the 1280x720 frame.

// What one frame of a clip shows.
struct ClipFrame {
    SquareView view;
    double noise = 0.0;         // sensor noise sigma, grey levels, drawn afresh every frame
    double motionLength = 0.0;  // motion blur, pixels
    double motionAngle = 0.0;   // radians
};

struct PoseClip {
    std::string name;
    // The true pose is the same in every frame (but the contrary one): the found pose's spread
    // over the clip is jitter.
    bool steady = false;
    // The one frame that shows something else (the mirror tilt, a burst of noise), or -1.
    int contrary = -1;
    uint64_t seed = 0;  // the background and the noise
    int id = 0;         // ours, a code whose orientation can be read
    int tagId = 0;      // its tag36h11 twin's
    std::vector<ClipFrame> frames;
};

// The clips, each of the given number of frames (at least 2): still markers of 36-48 px tilted
// 0-15 degrees under noise of sigma 8-12; a sweep of the tilt from -20 through the frontal pose
// to +20 degrees; a hand-held wobble; a fast move; one of the still markers with a contrary
// frame: its mirror tilt in the middle frame or the first, or a burst of heavy noise in the
// middle frame. The same every time.
std::vector<PoseClip> poseClips(int frames);

// What every frame of a clip is rendered from.
struct ClipPrints {
    cv::Mat background;  // a crop of a photograph, the camera's image size
    PrintedSquare marker;
    PrintedSquare tag;  // empty when the benchmarks are built without AprilTag
};

ClipPrints clipPrints(const PoseClip& clip, const Wallpapers& wallpapers);

// Frame index of the clip, and its tag twin when there are tag prints; the marker's true pose
// is plan.markers[0].pose.
BenchScene clipFrame(const PoseClip& clip, const ClipPrints& prints, int index);
