#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace arv::detail {

// The fields a camera file holds, in the layout OpenCV's calibration sample writes, as they
// stand in the text; whether they make a camera is judged afterwards.
struct StoredMatrix {
    long long rows = -1, cols = -1;
    long long count = 0;       // the values its data hold
    std::vector<double> data;  // the first kMaxStoredValues of them
};

struct CameraFileFields {
    std::optional<long long> imageWidth, imageHeight;
    std::optional<StoredMatrix> cameraMatrix, distortion;
};

// The bounds on what is parsed; beyond them a file is refused as too large or too deep, whatever
// else it holds. A camera with per-view data takes about 2.4 KB of text a view (OpenCV's sample
// wrote 143 KB for 60 views of a 9x6 board, each view's image points and pose, 7,000 values):
// 8 MiB of text (once decompressed) and a million values hold over three thousand views, and
// keep what a hostile file costs to a second or two and a few times its text in memory.
constexpr size_t kMaxCameraFileBytes = 8 << 20;
constexpr long long kMaxCameraFileValues = 1 << 20;  // values, lists and maps, counted alike
// tinyxml2 builds every element in memory first (over 100 bytes each); OpenCV writes a matrix
// as five, whatever its size.
constexpr long long kMaxCameraFileElements = 1 << 16;
// OpenCV writes a camera three levels deep (fields, a matrix, its data) and per-view data four.
constexpr size_t kMaxCameraFileDepth = 16;
// The most values of a matrix a camera needs: OpenCV's longest distortion model has 14.
constexpr size_t kMaxStoredValues = 14;

// The text of a camera file's bytes: decompressed when they are gzip data (cv::FileStorage
// writes NAME.gz so), no more than kMaxCameraFileBytes. Throws std::runtime_error saying why not.
std::string cameraFileText(std::string bytes);

// Parses the text of a camera file as cv::FileStorage writes it: XML when it starts with '<',
// JSON with '{', YAML (with OpenCV's "%YAML:1.0" first line) otherwise; comments, base64 data
// (FileStorage::BASE64) and fields of any other name (per-view data) are read too. Each format
// goes through a well-kept parser of its own (tinyxml2, nlohmann-json's and yaml-cpp's event
// parsers) rather than OpenCV's, which crash on some broken files, and is bounded as above.
// Throws std::exception saying why for text that is not such a file.
CameraFileFields parseCameraFile(const std::string& text);

}  // namespace arv::detail
