#pragma once

#include <optional>
#include <string>
#include <vector>

// The fields a camera file holds, in the layout OpenCV's calibration sample writes, as they
// stand in the text; whether they make a camera is judged afterwards.
struct StoredMatrix {
    long long rows = -1, cols = -1;
    std::vector<double> data;
};

struct CameraFileFields {
    std::optional<long long> imageWidth, imageHeight;
    std::optional<StoredMatrix> cameraMatrix, distortion;
};

// Camera files are a few hundred bytes; longer text is no camera file.
constexpr size_t kMaxCameraFileBytes = 64 * 1024;

// Parses the text of a camera file: XML when it starts with '<', JSON with '{', YAML (with
// OpenCV's "%YAML:1.0" first line) otherwise, each through a well-kept parser of its own
// (tinyxml2, nlohmann-json, yaml-cpp) rather than OpenCV's, which crash on some broken files;
// these three refuse deep nesting or survive it. Throws std::exception for text that is not
// such a file.
CameraFileFields parseCameraFile(const std::string& text);
