#pragma once

#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bench_detectors.h"
#include "bench_scenes.h"
#include "camera_model.h"
#include "frame_detection.h"
#include "marker_scene.h"
#include "square_view.h"

// The detectors of the pose harness, each with the pose it gives a marker (SquarePose's frame,
// the black square's side the unit) through the scenes' camera.

struct FoundPose {
    Found marker;  // in pixels of the frame scaled to 640 wide
    SquarePose pose;
};

struct PoseDetector {
    std::string name;        // for tables
    std::string setup;       // how it is run
    bool readsTags = false;  // runs on the scene's tag36h11 twin
    // truth is read only to put corners that carry no printed order (the default mode's) into
    // that order before their pose is solved.
    std::function<std::vector<FoundPose>(const cv::Mat& frame,
                                         const std::vector<TrueMarker>& truth)>
        find;
};

// The truth a detector is scored against in a scene: its tag36h11 twin's for a tag reader.
const std::vector<TrueMarker>& truthFor(const PoseDetector& detector, const BenchScene& scene);

// The detector's poses in the scene (its twin for a tag reader), the time it took added to
// seconds.
std::vector<FoundPose> timedPoses(const PoseDetector& detector, const BenchScene& scene,
                                  double& seconds);

// Ours (the robust mode's poses), the default mode's corners through OpenCV's planar-square
// solver and, when the benchmarks are built with it, AprilTag 3 with its own pose estimate, all
// for frames of the camera's image size.
std::vector<PoseDetector> poseDetectors(const arv::CameraModel& camera);

// Ours with these options (poses on), every frame through one FrameDetection in order, as a
// video goes through the viewer: a marker's pose may follow from its pose in the frame before.
// One detector for one clip.
PoseDetector ourVideoPoses(std::string name, std::string setup,
                           const arv::detail::DetectionOptions& options);

// AprilTag 3 as poseDetectors runs it, when the benchmarks are built with it.
std::optional<PoseDetector> aprilTagPoses(const arv::CameraModel& camera);
