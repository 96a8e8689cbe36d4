#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "finger.h"
#include "marker_image.h"
#include "printed_square.h"
#include "square_view.h"

// Scenes of several printed markers over a background, seen through a real lens and sensor,
// with each marker's true corners: what the detectors are measured against.

struct ValueRange {
    double low = 0.0;
    double high = 0.0;
};

// Where a finger over a marker goes, and how much of the black square it hides as seen.
struct FingerRanges {
    bool overCorner = false;  // else over an edge
    ValueRange covered{0.05, 0.15};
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

    // What a desk adds, each on every marker when set.
    // Shortest seen side of the black square over its longest, for a near camera.
    std::optional<ValueRange> farToNearSide;
    // One side of the black square along a frame edge with this much paper (pixels of the
    // scene) left between them, or a share of the black square's area cut off by the frame.
    std::optional<ValueRange> edgePaper;
    std::optional<ValueRange> cutShare;
    // A highlight saturating at its centre, anywhere on the black square; its sigma a share of
    // the side.
    std::optional<ValueRange> glareSigma;
    // Light falling off linearly across the black square, its dark side at this share of the
    // light.
    std::optional<ValueRange> gradientDimmed;
    // A hard shadow edge crossing the code area; the shadowed part at this share of the light.
    std::optional<ValueRange> shadowDimmed;
    // A finger over one edge, or one corner, of each marker.
    std::optional<FingerRanges> finger;
    // Motion blur along a random direction, length in pixels of the scene, after the lens blur.
    std::optional<ValueRange> motionBlur;
};

struct PlacedMarker {
    int id = 0;
    MarkerQuad border;  // outer corners of the black square in the scene, printed top-left first
    PrintLook look;
    // The black square's pose in the camera's frame, its side the unit; the marker's frame is
    // the square's own (x toward the printed right edge, y toward the printed top edge).
    SquarePose pose;
    std::optional<Finger> finger;  // over the print
};

struct SceneConditions {
    double backgroundLevel = 1.0;
    double blur = 0.0;
    double contrast = 1.0;
    double brightness = 0.0;
    double noise = 0.0;
    double motionLength = 0.0;  // pixels of the scene
    double motionAngle = 0.0;   // radians
};

struct ScenePlan {
    cv::Size size;
    cv::Matx33d camera;  // the pinhole matrix of the poses
    std::vector<PlacedMarker> markers;
    SceneConditions conditions;
    uint64_t noiseSeed = 0;
};

// A scene drawn from ranges, the same for the same seed. Markers never overlap, margins and
// fingers included, and stay whole inside the frame unless the ranges put them at its edge;
// there are fewer than asked when large markers leave no room. Ids differ within a scene, and some
// are codes that read as valid in more than one orientation. Every marker faces the camera, so none
// is seen mirrored.
ScenePlan planScene(const SceneRanges& ranges, uint64_t seed);

// Our markers' prints for the plan's ids, in its order.
std::vector<PrintedSquare> markerPrints(const ScenePlan& plan);

// background (CV_8UC3 of the plan's size) with prints[i] laid on marker i's border, in its
// look's light, and the fingers over them, then the lens blur, the motion blur, the exposure
// (contrast, brightness) and the sensor noise, the same noise for the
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

// The truth of the frame flipped left to right: corner k is still where printed corner k is
// seen, so that the corners go round the other way.
std::vector<TrueMarker> mirroredTruth(std::vector<TrueMarker> truth);

// The share of the quad's area that lies outside a frame of the given size.
double shareOutside(const MarkerQuad& quad, cv::Size size);

// A pixel of a frame of the given size, as bilinear scaling to 640 wide maps it.
cv::Point2f toProcessingFrame(cv::Point2f p, cv::Size size);
