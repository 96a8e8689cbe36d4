// Straightening the viewer's frames for a lens with distortion: one 640x360 frame through the
// maps (every pass), and making the maps (once per frame size).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "lens_undistortion.h"

namespace {

// An ordinary wide webcam's lens on the processing frame.
CameraModel webcam() {
    CameraModel camera;
    camera.cameraMatrix = {640, 0, 319.5, 0, 640, 179.5, 0, 0, 1};
    camera.distortion.at<double>(0) = -0.3;
    camera.imageSize = {640, 360};
    return camera;
}

void straightenFrame(benchmark::State& state) {
    const LensUndistortion lens(webcam());
    cv::Mat frame(webcam().imageSize, CV_8UC3), straightened;
    cv::randu(frame, 0, 256);
    for (auto _ : state) {
        lens.straighten(frame, straightened);
        benchmark::DoNotOptimize(straightened.data);
    }
}
BENCHMARK(straightenFrame)->Unit(benchmark::kMillisecond);

void makeMaps(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LensUndistortion(webcam()));
}
BENCHMARK(makeMaps)->Unit(benchmark::kMillisecond);

}  // namespace
