// What each marker adds to a frame's time: the same scenes with none and with 30 markers (the
// same photograph, light, blur and noise) at 640x360, 1280x720 and 1920x1080, timed in the robust
// mode with and without poses and in AprilTag 3 (on the scenes' tag36h11 twins) at decimation 2
// and 3. A marker's cost is the difference over the markers placed. One thread: pin the process
// (taskset) for steady figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench_scenes.h"
#include "frame_detection.h"
#include "harness_start.h"
#include "marker_scene.h"
#include "wallpapers.h"
#ifdef AR_HAVE_APRILTAG
#include "apriltag_peer.h"
#endif

using namespace arv;
using namespace arv::detail;

namespace {

const char kUsage[] =
    "Usage: bench_marker_cost [--quick | --smoke]\n"
    "Prints, for each source size and detector, milliseconds per frame with no markers and with\n"
    "30, and microseconds per marker (the difference over the markers placed).\n"
    "  --quick  two scenes per size, fewer repeats\n"
    "  --smoke  one 640x360 scene, one run: a check that it runs, whose figures mean nothing\n";

constexpr int kMarkers = 30;
const cv::Size kSources[] = {{640, 360}, {1280, 720}, {1920, 1080}};
// Each frame is timed this many times and the median kept: the machine may be shared.
constexpr int kRepeats = 21, kQuickRepeats = 7;
constexpr int kScenes = 4, kQuickScenes = 2;

// One scene drawn twice: without its markers and with them, ours and their tag twins.
struct ScenePair {
    cv::Mat empty, marked, tagEmpty, tagMarked;
    int markers = 0;
};

ScenePair makePair(cv::Size size, int index, const Wallpapers& wallpapers) {
    cv::RNG rng(0x3A7C + 7919 * size.width + index);
    const cv::Mat background = wallpapers.randomCrop(size, rng);
    SceneRanges ranges;
    const double scale = size.width / 640.0;
    ranges.size = size;
    // The apparent sizes of bench_detector_speed's scenes, smaller ones, so that 30 fit.
    ranges.side = {24.0 * scale, 40.0 * scale};
    ranges.minMarkers = ranges.maxMarkers = kMarkers;
    ScenePlan plan = planScene(ranges, rng.next());
    ScenePair pair;
    pair.markers = static_cast<int>(plan.markers.size());
    pair.marked = renderScene(background, plan, markerPrints(plan));
    ScenePlan bare = plan;
    bare.markers.clear();
    pair.empty = renderScene(background, bare, {});
    pair.tagEmpty = pair.empty;
#ifdef AR_HAVE_APRILTAG
    std::vector<PrintedSquare> tags;
    for (size_t i = 0; i < plan.markers.size(); ++i)
        tags.push_back(printedTag36h11(static_cast<int>(i)));
    pair.tagMarked = renderScene(background, plan, tags);
#else
    pair.tagMarked = pair.marked;
#endif
    return pair;
}

struct Timed {
    std::string name;
    bool readsTags;
    std::function<size_t(const cv::Mat&)> find;  // the markers found in a colour frame
};

std::function<size_t(const cv::Mat&)> robust(bool pose) {
    DetectionOptions options{DetectionMode::Robust};
    options.pose = pose;
    auto result = std::make_shared<FrameDetection>();
    return [options, result](const cv::Mat& frame) {
        // The poses follow their tracks from one repeat to the next, as a still camera's video.
        findMarkersInFrame(frame, options, *result);
        return result->oriented.size();
    };
}

std::vector<Timed> timedDetectors() {
    std::vector<Timed> timed = {{"robust", false, robust(false)},
                                {"robust+pose", false, robust(true)}};
#ifdef AR_HAVE_APRILTAG
    for (const float decimate : {2.0f, 3.0f}) {
        auto detector = std::make_shared<AprilTagDetector>(decimate);
        auto gray = std::make_shared<cv::Mat>();
        timed.push_back({"AprilTag d" + std::to_string(static_cast<int>(decimate)), true,
                         [detector, gray](const cv::Mat& frame) {
                             cv::cvtColor(frame, *gray, cv::COLOR_BGR2GRAY);
                             return detector->detect(*gray).size();
                         }});
    }
#endif
    return timed;
}

// The median of repeats timings of one frame, in milliseconds.
double medianMs(const Timed& detector, const cv::Mat& frame, int repeats, size_t& found) {
    std::vector<double> ms;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        found = detector.find(frame);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    HarnessSize size;
    if (!readHarnessSize(argc, argv, kUsage, size)) return 2;
    const Wallpapers wallpapers;
    if (!wallpapersInstalled(wallpapers, "bench_marker_cost")) return 0;
    cv::setNumThreads(1);
    const int scenes = size.smoke ? 1 : size.quick ? kQuickScenes : kScenes;
    const int repeats = size.smoke ? 1 : size.quick ? kQuickRepeats : kRepeats;
    const std::vector<Timed> detectors = timedDetectors();
    std::printf("%-10s %-12s %8s %10s %10s %8s %10s\n", "source", "detector", "markers", "ms none",
                "ms 30", "found", "us/marker");
    for (const cv::Size& source : kSources) {
        if (size.smoke && source.width > 640) break;
        std::vector<ScenePair> pairs;
        for (int i = 0; i < scenes; ++i) pairs.push_back(makePair(source, i, wallpapers));
        for (const Timed& detector : detectors) {
            double none = 0.0, marked = 0.0;
            long placed = 0, found = 0;
            for (const ScenePair& pair : pairs) {
                size_t count = 0;
                none += medianMs(detector, detector.readsTags ? pair.tagEmpty : pair.empty, repeats,
                                 count);
                marked += medianMs(detector, detector.readsTags ? pair.tagMarked : pair.marked,
                                   repeats, count);
                found += static_cast<long>(count);
                placed += pair.markers;
            }
            const std::string label =
                std::to_string(source.width) + "x" + std::to_string(source.height);
            std::printf("%-10s %-12s %8.1f %10.3f %10.3f %8.1f %10.1f\n", label.c_str(),
                        detector.name.c_str(), double(placed) / scenes, none / scenes,
                        marked / scenes, double(found) / scenes,
                        1000.0 * (marked - none) / std::max(placed, 1L));
        }
    }
    return 0;
}
