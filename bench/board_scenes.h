#pragma once

#include <arviewer/board.h>

#include <opencv2/core.hpp>
#include <vector>

#include "bench_scenes.h"
#include "camera_model.h"
#include "marker_board.h"
#include "square_view.h"
#include "wallpapers.h"

// Frames of one printed 4x3 board before a known camera over the wallpaper photographs, some
// of its markers covered, each with the board's true pose: what the board pose harness runs.
// The board is laid out in units of its markers' side (as armarker prints it: 1 wide, 0.2
// apart), so that its translations and the markers' are in the same unit.

// The board: 4 by 3 markers from an id whose codes all show which way up they lie.
const BoardLayout& benchBoard();

// The camera: 1920x1080 with the pose harness's field of view (a focal length of 2100 px), the
// principal point at the centre, no distortion. Large enough to hold the board whole with
// markers of 200 px.
arv::CameraModel boardCamera();

struct BoardScene {
    // The frame and its tag36h11 twin (the covered markers covered alike), plan.markers the
    // board's in its order, each with its own true pose.
    BenchScene scene;
    SquarePose board;           // the board frame's true pose, its origin at the board's centre
    double side = 0.0;          // the markers' mean side as seen, pixels
    std::vector<bool> covered;  // per marker of the board
};

// Frame index of the board with the given share of its markers covered by a plain card each:
// markers of 60 to 200 px, tilted up to 60 degrees, turned any way, somewhere in the frame with
// all of its paper inside, a little blur and noise. The same every time.
BoardScene makeBoardScene(int index, double coveredShare, const Wallpapers& wallpapers);
