#pragma once

#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "marker_image.h"

// A marker as a detector reports it, in pixels of the frame scaled to 640 wide.
struct Found {
    int id = -1;
    MarkerQuad corners;
};

// How a detector's corners are matched to the true ones: from the printed top-left clockwise
// (so that a wrong orientation shows), or in whichever cyclic order, either way round, fits.
enum class CornerOrder { Printed, AnyCyclic };

// A detector as the harness and benchmarks run it: on the source frame, from the step that
// every frame goes through (scaling, grey conversion) to the markers.
struct BenchDetector {
    std::string name;        // for tables
    std::string key;         // for benchmark and file names
    std::string setup;       // how it is run, when there is more to say than its name
    bool readsTags = false;  // runs on the scene's tag36h11 twin
    CornerOrder order = CornerOrder::AnyCyclic;
    std::function<std::vector<Found>(const cv::Mat& frame)> find;
};

// The default mode (read markers only), the robust mode and, when the benchmarks are built with
// it, AprilTag 3 on the grey source at full resolution. With mirror, our two modes flip each
// frame left to right first (DetectionOptions::mirror) and report in the flipped frame.
std::vector<BenchDetector> benchDetectors(bool mirror = false);
