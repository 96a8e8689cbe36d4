#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "marker_image.h"
#include "printed_square.h"
#include "square_view.h"

// Scenes of several printed markers over a background, seen through a real lens and sensor,
// with each marker's true corners: what the detectors are measured against.

struct ValueRange {
    double low = 0.0;
    double high = 0.0;
};

// What a scene may hold; every value is drawn uniformly from its range, once per marker or
// once per scene.
struct SceneRanges {
    cv::Size size{640, 360};
    std::optional<cv::Matx33d> camera;  // the pinhole it is seen through; normalLensCamera if none
    ValueRange side{28.0, 56.0};        // mean side of a marker's black square, pixels of the scene
    ValueRange tiltDegrees{0.0, 30.0};
    ValueRange blur{0.4, 0.8};             // lens softness, Gaussian sigma in pixels of the scene
    ValueRange noise{2.0, 4.0};            // sensor noise, Gaussian sigma in grey levels
    ValueRange contrast{1.0, 1.0};         // factor about mid-grey
    ValueRange brightness{0.0, 0.0};       // grey levels added
    ValueRange backgroundLevel{1.0, 1.0};  // brightness factor of the background alone
    int minMarkers = 3;
    int maxMarkers = 8;
    // Only codes that read as a valid code in no other orientation, so that every marker's
    // printed top-left, and so its pose, can be told from the image.
    bool orientableOnly = false;
};

struct PlacedMarker {
    int id = 0;
    MarkerQuad border;  // outer corners of the black square in the scene, printed top-left first
    PrintLook look;
    // The black square's pose in the camera's frame, its side the unit; the marker's frame is
    // the square's own (x toward the printed right edge, y toward the printed top edge).
    SquarePose pose;
};

struct SceneConditions {
    double backgroundLevel = 1.0;
    double blur = 0.0;
    double contrast = 1.0;
    double brightness = 0.0;
    double noise = 0.0;
};

struct ScenePlan {
    cv::Size size;
    cv::Matx33d camera;  // the pinhole matrix of the poses
    std::vector<PlacedMarker> markers;
    SceneConditions conditions;
    uint64_t noiseSeed = 0;
};

// A scene drawn from ranges, the same for the same seed. Markers never overlap, margins
// included, and stay whole inside the frame; there are fewer than asked when large markers
// leave no room. Ids differ within a scene, and some are codes that read as valid in more than
// one orientation. Every marker faces the camera, so none is seen mirrored.
ScenePlan planScene(const SceneRanges& ranges, uint64_t seed);

// Our markers' prints for the plan's ids, in its order.
std::vector<PrintedSquare> markerPrints(const ScenePlan& plan);

// background (CV_8UC3 of the plan's size) with prints[i] laid on marker i's border, then the
// lens blur, the exposure (contrast, brightness) and the sensor noise, the same noise for the
// same plan whatever is printed. The noise is the same in the three channels, so that it has
// the planned sigma in the grey image the detectors read.
cv::Mat renderScene(const cv::Mat& background, const ScenePlan& plan,
                    const std::vector<PrintedSquare>& prints);

// A marker as it should be reported, in pixels of the frame scaled to 640 wide (pixel centres
// at whole numbers): corners from the printed top-left clockwise, their mean and the mean side.
struct TrueMarker {
    int id = 0;
    MarkerQuad corners;
    cv::Point2f centre;
    double side = 0.0;
};

std::vector<TrueMarker> sceneTruth(const ScenePlan& plan);

// A pixel of a frame of the given size, as bilinear scaling to 640 wide maps it.
cv::Point2f toProcessingFrame(cv::Point2f p, cv::Size size);
