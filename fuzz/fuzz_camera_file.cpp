// Any bytes as a camera file (named .yml, .xml or .json by the first byte; gzipped or not, as the
// bytes tell) through readCameraFile; an accepted camera is rescaled to frames of several shapes
// and measures a marker's pose from fixed corners, and must make sense all the way.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "camera_model.h"
#include "fuzz_check.h"
#include "input_file.h"
#include "marker_pose.h"

using namespace arv;
using namespace arv::detail;

namespace {

const char* const kEndings[] = {".yml", ".xml", ".json"};

// The processing frame's usual shape and its extremes.
const cv::Size kFrameSizes[] = {{640, 360}, {640, 1}, {640, 4096}};

bool isFinite(const cv::Vec3d& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A usable camera: positive finite focal lengths, a finite matrix, a size.
void checkCamera(const CameraModel& camera) {
    const cv::Matx33d& K = camera.cameraMatrix;
    FUZZ_CHECK(cv::checkRange(cv::Mat(K)) && cv::checkRange(camera.distortion));
    FUZZ_CHECK(K(0, 0) > 0.0 && K(1, 1) > 0.0);
    FUZZ_CHECK(camera.imageSize.width > 0 && camera.imageSize.height > 0);
}

// A tilted marker about a quarter of the frame across, a little off centre.
Quad markerCorners(cv::Size frame) {
    const float w = frame.width / 4.0f, h = frame.height / 4.0f;
    const float x = frame.width / 2.0f - w / 3.0f, y = frame.height / 2.0f - h / 4.0f;
    return {{{x, y}, {x + w, y + 0.1f * h}, {x + 0.9f * w, y + h}, {x - 0.05f * w, y + 0.95f * h}}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* ending = kEndings[data[0] % (sizeof kEndings / sizeof kEndings[0])];
    const std::string path = writeInputFile(std::string("camera") + ending, data + 1, size - 1);
    CameraModel camera;
    std::string problem;
    if (!readCameraFile(path, camera, problem)) {
        FUZZ_CHECK(!problem.empty());
        return 0;
    }
    checkCamera(camera);
    for (const cv::Size& frame : kFrameSizes) {
        const CameraModel scaled = scaledCamera(camera, frame);
        checkCamera(scaled);
        FUZZ_CHECK(scaled.imageSize == frame);
        MarkerPose pose;
        if (!estimateMarkerPose(markerCorners(frame), scaled, 1.0, nullptr, pose)) continue;
        FUZZ_CHECK(isFinite(pose.rvec) && isFinite(pose.tvec) && pose.tvec[2] > 0.0);
        FUZZ_CHECK(std::isfinite(pose.error) && pose.error >= 0.0);
    }
    return 0;
}
