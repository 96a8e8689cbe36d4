// Cost of the pose stage per marker: estimateMarkerPose on corners like the robust mode's (the
// pose harness's markers, true corners in the 640-wide frame moved by a hundredth of a pixel or
// two), through the camera scaled to that frame as the per-frame step scales it; alone, and
// with the pose of the frame before.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_scenes.h"
#include "frame_scaling.h"
#include "marker_pose.h"

using namespace arv;
using namespace arv::detail;

namespace {

constexpr int kMarkers = 256;
// About the robust mode's corner error on those scenes (px of the 640-wide frame).
constexpr double kCornerNoise = 0.015;

struct PoseInput {
    Quad corners;
    MarkerPose previous;  // the pose the corners give alone
};

CameraModel processingCamera() {
    const CameraModel camera = poseCamera();
    return scaledCamera(camera, {kProcessingWidth, scaledHeight(camera.imageSize)});
}

// Made on first use, outside the timed loops.
const std::vector<PoseInput>& inputs() {
    static const std::vector<PoseInput> made = [] {
        const CameraModel camera = processingCamera();
        cv::RNG rng(7);
        std::vector<PoseInput> all;
        for (uint64_t seed = 1; all.size() < kMarkers; ++seed) {
            for (const TrueMarker& truth : sceneTruth(planScene(poseCase().ranges, seed))) {
                PoseInput input;
                for (int k = 0; k < 4; ++k) {
                    input.corners[k] = truth.corners[k] +
                                       cv::Point2f(static_cast<float>(rng.gaussian(kCornerNoise)),
                                                   static_cast<float>(rng.gaussian(kCornerNoise)));
                }
                if (estimateMarkerPose(input.corners, camera, 1.0, nullptr, input.previous))
                    all.push_back(input);
            }
        }
        return all;
    }();
    return made;
}

void perMarker(benchmark::State& state, bool withPrevious) {
    const CameraModel camera = processingCamera();
    const std::vector<PoseInput>& markers = inputs();
    size_t i = 0;
    MarkerPose pose;
    for (auto _ : state) {
        const PoseInput& m = markers[i];
        benchmark::DoNotOptimize(
            estimateMarkerPose(m.corners, camera, 1.0, withPrevious ? &m.previous : nullptr, pose));
        i = (i + 1) % markers.size();
    }
}

BENCHMARK_CAPTURE(perMarker, alone, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(perMarker, with_previous, true)->Unit(benchmark::kMicrosecond);

}  // namespace
