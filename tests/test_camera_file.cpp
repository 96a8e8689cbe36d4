// The camera file: what arcalibrate writes and OpenCV's calibration sample writes reads back as
// the same camera, anything else is refused with a reason, and a camera follows its images
// when they are resized.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "camera_model.h"
#include "support/test_video.h"

namespace {

CameraModel sampleCamera() {
    CameraModel camera;
    camera.cameraMatrix = {812.25, 0, 641.75, 0, 809.5, 358.125, 0, 0, 1};
    camera.distortion = (cv::Mat_<double>(1, 5) << -0.28, 0.11, 0.0012, -0.0007, -0.021);
    camera.imageSize = {1280, 720};
    return camera;
}

void expectSameCamera(const CameraModel& read, const CameraModel& written) {
    EXPECT_EQ(read.imageSize, written.imageSize);
    EXPECT_EQ(cv::norm(cv::Mat(read.cameraMatrix), cv::Mat(written.cameraMatrix)), 0.0);
    ASSERT_EQ(read.distortion.size(), cv::Size(5, 1));
    EXPECT_EQ(cv::norm(read.distortion, written.distortion), 0.0);
}

TEST(CameraFile, WrittenFileReadsBackAsTheSameCamera) {
    for (const std::string ending : {".yml", ".yaml", ".xml", ".json"}) {
        SCOPED_TRACE(ending);
        const TempPath path(ending);
        ASSERT_TRUE(writeCameraFile(path.str(), sampleCamera(), 0.25));
        CameraModel read;
        std::string problem;
        ASSERT_TRUE(readCameraFile(path.str(), read, problem)) << problem;
        expectSameCamera(read, sampleCamera());
    }
}

// The camera's fields of a file in the layout of OpenCV's calibration sample.
struct SampleFields {
    std::string imageWidth = "1280";
    std::string matrixSide = "3";  // rows and columns
    std::string matrixData = "8.1225e+02, 0., 6.4175e+02, 0., 8.095e+02, 3.58125e+02, 0., 0., 1.";
};

// What the sample writes, its own fields and all; it writes the distortion as a column.
std::string sampleLayout(const SampleFields& fields = {}) {
    std::string text = R"(%YAML:1.0
---
calibration_time: "Tue 04 Jun 2024 10:21:07 CEST"
nframes: 18
image_width: WIDTH
image_height: 720
board_width: 9
board_height: 6
square_size: 25.
flags: 0
camera_matrix: !!opencv-matrix
   rows: SIDE
   cols: SIDE
   dt: d
   data: [ DATA ]
distortion_coefficients: !!opencv-matrix
   rows: 5
   cols: 1
   dt: d
   data: [ -2.8e-01, 1.1e-01, 1.2e-03, -7.e-04, -2.1e-02 ]
avg_reprojection_error: 3.1e-01
)";
    text = std::regex_replace(text, std::regex("WIDTH"), fields.imageWidth);
    text = std::regex_replace(text, std::regex("SIDE"), fields.matrixSide);
    return std::regex_replace(text, std::regex("DATA"), fields.matrixData);
}

TEST(CameraFile, ReadsTheLayoutOfOpenCVsCalibrationSample) {
    const TempPath path(".yml");
    std::ofstream(path.str()) << sampleLayout();
    CameraModel read;
    std::string problem;
    ASSERT_TRUE(readCameraFile(path.str(), read, problem)) << problem;
    expectSameCamera(read, sampleCamera());
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

TEST(CameraFile, RefusesWhatHoldsNoCameraAndSaysWhy) {
    const std::string withoutMatrix =
        std::regex_replace(sampleLayout(), std::regex("camera_matrix"), "some_matrix");
    const SampleFields zeroFocalLength = {
        "1280", "3", "0., 0., 6.4175e+02, 0., 8.095e+02, 3.58125e+02, 0., 0., 1."};
    const struct {
        const char* what;
        std::string contents;  // none: the file is not there
    } cases[] = {
        {"missing file", ""},
        {"text", "plain text, not a camera\n"},
        // A key without a name (OpenCV's own reader threw std::length_error on it).
        {"broken YAML", "%YAML:1.\n   o:5\n   :"},
        {"no camera_matrix", withoutMatrix},
        {"2x2 camera_matrix", sampleLayout({"1280", "2", "8.1225e+02, 0., 0., 8.095e+02"})},
        // Declares 80 GB of values and gives three.
        {"100000x100000 camera_matrix", sampleLayout({"1280", "100000", "1., 2., 3."})},
        {"zero focal length", sampleLayout(zeroFocalLength)},
        {"zero image size", sampleLayout({"0"})},
        {"image size beyond an int", sampleLayout({"4294967296"})},
        // Broken files on which OpenCV's own reader crashes, and nesting that could exhaust a
        // parser's stack.
        {"cut XML declaration", "<?xml version="},
        {"nested 10000 deep", "camera_matrix: " + std::string(10000, '[')},
        {"nested YAML blocks", repeated("- ", 30000)},
        {"longer than a camera file", sampleLayout() + "# " + std::string(70000, 'x') + "\n"},
        {"XML that is not a camera", "<?xml version=\"1.0\"?>\n<opencv_storage/>\n"},
        {"JSON with text for a number",
         R"({"image_width": 640, "image_height": 360, "camera_matrix": {"rows": "3", "cols": 3,
             "data": [640, 0, 319.5, 0, 640, 179.5, 0, 0, 1]}, "distortion_coefficients":
             {"rows": 1, "cols": 5, "data": [0, 0, 0, 0, 0]}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        const std::string path = dir.file("camera.yml");
        if (!c.contents.empty()) std::ofstream(path) << c.contents;
        CameraModel read;
        std::string problem;
        EXPECT_FALSE(readCameraFile(path, read, problem));
        EXPECT_NE(problem.find(path), std::string::npos) << problem;
    }
}

TEST(CameraFile, ScaledCameraFollowsTheImageAsResizeMapsPixelCentres) {
    const CameraModel camera = sampleCamera();
    const CameraModel half = scaledCamera(camera, {640, 360});
    EXPECT_EQ(half.imageSize, cv::Size(640, 360));
    const cv::Matx33d& K = camera.cameraMatrix;
    const cv::Matx33d& H = half.cameraMatrix;
    EXPECT_DOUBLE_EQ(H(0, 0), K(0, 0) / 2);
    EXPECT_DOUBLE_EQ(H(1, 1), K(1, 1) / 2);
    // cv::resize takes pixel centre c of the smaller image from (c + 0.5) * 2 - 0.5.
    EXPECT_DOUBLE_EQ(H(0, 2), (K(0, 2) + 0.5) / 2 - 0.5);
    EXPECT_DOUBLE_EQ(H(1, 2), (K(1, 2) + 0.5) / 2 - 0.5);
    EXPECT_EQ(H(0, 1), 0.0);
    EXPECT_EQ(cv::norm(half.distortion, camera.distortion), 0.0) << "acts on normalised points";
}

}  // namespace
