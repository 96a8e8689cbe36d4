// Milliseconds per frame of the default mode, the robust mode and AprilTag 3 on the same scenes
// (our markers for ours, their tag36h11 twins for AprilTag) from 640x360, 1280x720 and
// 1920x1080 sources. Each is timed from the colour source frame, grey conversion included for
// all three: ours scale to 640 wide first, AprilTag reads the full resolution.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_detectors.h"
#include "bench_scenes.h"
#include "wallpapers.h"

namespace {

constexpr int kScenesPerSource = 8;
const cv::Size kSources[] = {{640, 360}, {1280, 720}, {1920, 1080}};

// Made on first use, outside the timed loops.
const std::vector<BenchScene>& scenesFrom(cv::Size source) {
    static std::map<int, std::vector<BenchScene>> made;
    std::vector<BenchScene>& scenes = made[source.width];
    if (scenes.empty()) {
        static const Wallpapers wallpapers;
        if (wallpapers.empty()) {
            std::printf(
                "no wallpaper photographs installed (plasma-workspace-wallpapers); "
                "nothing to time\n");
            std::exit(0);
        }
        for (int i = 0; i < kScenesPerSource; ++i)
            scenes.push_back(makeSpeedScene(source, i, wallpapers));
    }
    return scenes;
}

void perFrame(benchmark::State& state, const BenchDetector& detector, cv::Size source) {
    const std::vector<BenchScene>& scenes = scenesFrom(source);
    size_t i = 0;
    for (auto _ : state) {
        const BenchScene& scene = scenes[i];
        benchmark::DoNotOptimize(detector.find(detector.readsTags ? scene.tagFrame : scene.frame));
        i = (i + 1) % scenes.size();
    }
}

[[maybe_unused]] const bool registered = [] {
    static const std::vector<BenchDetector> detectors = benchDetectors();
    for (const BenchDetector& detector : detectors) {
        for (const cv::Size& source : kSources) {
            const std::string name = "frame/" + detector.key + "/" + std::to_string(source.width) +
                                     "x" + std::to_string(source.height);
            benchmark::RegisterBenchmark(name.c_str(), perFrame, std::cref(detector), source)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace
