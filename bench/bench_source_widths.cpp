// Milliseconds per frame of the robust mode through arv::Detector on sources from 640 to 1920
// pixels wide (16:9, and 1366 x 768), the same scenes at every width, one thread. Each width's
// figure is the median of the rounds' means; "line" is the straight line through the 640, 1280
// and 1920 figures and "off" how far the figure lies from it, for a shrink to 640 wide whose
// cost follows the source's size whatever the ratio. "+ scaled" adds the colour 640-wide image
// that a viewer asks for with scaledImage().
//
// Usage: bench_source_widths [--rounds N | --smoke]
#include <arviewer/detector.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <vector>

#include "bench_scenes.h"
#include "wallpapers.h"

namespace {

const cv::Size kSources[] = {{640, 360},  {800, 450},  {960, 540},  {1024, 576},
                             {1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}};
// The widths the straight line runs through: the source sizes of bench_detector_speed.
const int kLineWidths[] = {640, 1280, 1920};
constexpr int kScenesPerSource = 8;
constexpr int kDefaultRounds = 15;

using Clock = std::chrono::steady_clock;

// Mean milliseconds a frame over one pass through the scenes.
double passMilliseconds(arv::Detector& detector, const std::vector<BenchScene>& scenes,
                        bool scaled) {
    const Clock::time_point start = Clock::now();
    for (const BenchScene& scene : scenes) {
        detector.detect(scene.frame);
        if (scaled) detector.scaledImage();
    }
    const std::chrono::duration<double, std::milli> spent = Clock::now() - start;
    return spent.count() / scenes.size();
}

double medianMilliseconds(const std::vector<BenchScene>& scenes, bool scaled, int rounds) {
    arv::DetectorOptions options;
    options.mode = arv::DetectionMode::Robust;
    arv::Detector detector(options);
    passMilliseconds(detector, scenes, scaled);  // warm the buffers
    std::vector<double> passes;
    for (int round = 0; round < rounds; ++round)
        passes.push_back(passMilliseconds(detector, scenes, scaled));
    std::nth_element(passes.begin(), passes.begin() + passes.size() / 2, passes.end());
    return passes[passes.size() / 2];
}

struct Row {
    cv::Size source;
    double detect;
    double withScaled;
};

// The straight line through the figures at kLineWidths, at this width.
double onLine(const std::vector<Row>& rows, int width) {
    const auto at = [&](int w) {
        for (const Row& row : rows)
            if (row.source.width == w) return row.detect;
        return 0.0;
    };
    const int upper = width <= kLineWidths[1] ? 1 : 2;
    const double x0 = kLineWidths[upper - 1], x1 = kLineWidths[upper];
    const double share = (width - x0) / (x1 - x0);
    return at(kLineWidths[upper - 1]) +
           share * (at(kLineWidths[upper]) - at(kLineWidths[upper - 1]));
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = kDefaultRounds;
    int scenesPerSource = kScenesPerSource;
    if (argc == 2 && std::strcmp(argv[1], "--smoke") == 0) {
        rounds = 1;
        scenesPerSource = 1;
    } else if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0 && std::atoi(argv[2]) > 0) {
        rounds = std::atoi(argv[2]);
    } else if (argc != 1) {
        std::fprintf(stderr, "Usage: bench_source_widths [--rounds N | --smoke]\n");
        return 2;
    }
    const Wallpapers wallpapers;
    if (wallpapers.empty()) {
        std::printf(
            "no wallpaper photographs installed (plasma-workspace-wallpapers); nothing to time\n");
        return 0;
    }
    cv::setNumThreads(1);
    std::vector<Row> rows;
    for (const cv::Size& source : kSources) {
        std::vector<BenchScene> scenes;
        for (int i = 0; i < scenesPerSource; ++i)
            scenes.push_back(makeSpeedScene(source, i, wallpapers));
        rows.push_back({source, medianMilliseconds(scenes, false, rounds),
                        medianMilliseconds(scenes, true, rounds)});
    }
    std::printf("%-10s %8s %8s %7s %10s\n", "source", "ms", "line", "off", "+ scaled");
    for (const Row& row : rows) {
        const double line = onLine(rows, row.source.width);
        std::printf("%4dx%-5d %8.2f %8.2f %+6.1f%% %10.2f\n", row.source.width, row.source.height,
                    row.detect, line, 100.0 * (row.detect / line - 1.0), row.withScaled);
    }
    return 0;
}
