#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "camera_model.h"
#include "detection_scoring.h"
#include "marker_scene.h"
#include "wallpapers.h"

// A case of the quality harness: scenes drawn from ranges over the wallpaper photographs, made
// one by one until they show at least `markers` true markers.
struct QualityCase {
    std::string name;
    SceneRanges ranges;
    int markers = 400;
    uint64_t seed = 0;  // each case its own, so that filtering cases changes no scene
    // The rendered frames flipped left to right (their truth with them, the ids still the
    // printed ones), and whether our detectors are told to flip them back
    // (DetectionOptions::mirror); the tag twins are flipped either way.
    bool mirrored = false;
    // Corner errors are measured on markers at least this large (640-wide pixels).
    double cornerErrorMinSide = kCornerErrorMinSide;
    bool detectorsMirror = false;
};

// The cases with markers.
const std::vector<QualityCase>& qualityCases();

// The pose harness's camera: 1280x720, a focal length of 1400 px, the principal point at the
// centre, no distortion.
arv::CameraModel poseCamera();

// A pinhole camera of square pixels looking through the middle of its images, without distortion.
arv::CameraModel centredPinhole(double focal, cv::Size imageSize);

// The pose harness's scenes, through that camera: markers of 60 to 240 px tilted up to 60
// degrees, a little blur and noise. Only codes whose orientation can be read, since a pose
// includes the turn about the marker's normal.
const QualityCase& poseCase();

// One scene with our markers, and its twin with tag36h11 tags on the same quads over the same
// background under the same conditions (empty when built without AprilTag).
struct BenchScene {
    ScenePlan plan;
    cv::Mat frame;
    std::vector<TrueMarker> truth;
    cv::Mat tagFrame;
    std::vector<TrueMarker> tagTruth;
};

// Scene number index of a case; the same every time.
BenchScene makeBenchScene(const QualityCase& quality, int index, const Wallpapers& wallpapers);

// Scenes like those of the case "sides 28-56" with markers of the same apparent size, at any
// source size: what the speed benchmark times.
BenchScene makeSpeedScene(cv::Size size, int index, const Wallpapers& wallpapers);

// Writes dir/stem.png (the scene) and dir/stem.pgm (its tag twin in grey, when there is one),
// and one line per marker to truth: stem, id, tag id, corners, centre and side in the frame
// scaled to 640 wide.
void writeSceneFiles(const std::string& dir, const std::string& stem, const BenchScene& scene,
                     std::ostream& truth);
