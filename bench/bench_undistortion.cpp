// What the viewer spends on its own thread to draw a 640x360 frame straightened for a lens with
// distortion: making the straightening mesh (once per frame size), and the check every pass
// makes that the frame it has is still the mesh's. Uploading each frame as a texture and drawing
// it on the mesh is GL work, done by the GPU's driver, and not measured here.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <optional>

#include "lens_undistortion.h"
#include "pose_placement.h"

using namespace arv;
using namespace arv::detail;

namespace {

// An ordinary wide webcam's lens on the processing frame.
CameraModel webcam() {
    CameraModel camera;
    camera.cameraMatrix = {640, 0, 319.5, 0, 640, 179.5, 0, 0, 1};
    camera.distortion.at<double>(0) = -0.3;
    camera.imageSize = {640, 360};
    return camera;
}

void makeMesh(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(straighteningMesh(webcam()));
}
BENCHMARK(makeMesh)->Unit(benchmark::kMillisecond);

void checkMeshEveryPass(benchmark::State& state) {
    DetectionOptions options(DetectionMode::Robust);
    options.pose = true;
    options.camera = webcam();
    std::optional<StraighteningMesh> mesh;
    meshForPoses(options, webcam().imageSize, mesh);
    for (auto _ : state) {
        meshForPoses(options, webcam().imageSize, mesh);
        benchmark::DoNotOptimize(mesh);
    }
}
BENCHMARK(checkMeshEveryPass)->Unit(benchmark::kMicrosecond);

}  // namespace
