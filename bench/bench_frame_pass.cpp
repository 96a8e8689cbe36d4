// The CPU side of one viewer pass on a 1280 by 720 frame with four markers and a 512 by 512
// picture (scaling, grey, detection, picture overlay, background buffer; the read excluded),
// against the same pass written the plain way, and the overlay alone per marker.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "background.h"
#include "detection_frames.h"
#include "frame_detection.h"
#include "frame_scaling.h"
#include "picture_overlay.h"
#include "support/reference_pass.h"

using namespace arv::detail;

namespace {

const cv::Mat& picture() {
    static const cv::Mat image = [] {
        cv::Mat p(512, 512, CV_8UC3);
        cv::randu(p, 1, 256);
        return p;
    }();
    return image;
}

struct PassState {
    cv::Mat resized, gray, shown, buffer;
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonicalMarkers;
};

void viewerPass(const cv::Mat& frame, PassState& s) {
    findMarkersInFrame(frame, s.resized, s.markers, s.canonicalMarkers);
    pastePictureOverMarkers(s.resized, picture(), s.markers, s.canonicalMarkers, s.shown);
    makeBackgroundBuffer(s.shown, s.buffer);
}

void plainPass(const cv::Mat& frame, PassState& s) {
    scaleFrame(frame, s.resized);
    toGray(s.resized, s.gray);
    referenceDetectMarkers(s.gray, s.markers, s.canonicalMarkers);
    s.shown = referenceOverlay(s.resized, picture(), s.markers, s.canonicalMarkers);
    s.buffer = referenceBackgroundBuffer(s.shown);
}

template <void (*Pass)(const cv::Mat&, PassState&)>
void wholePass(benchmark::State& state) {
    PassState s;
    const std::vector<cv::Mat>& frames = demoFrames();  // decoded before the clock starts
    size_t i = 0;
    for (auto _ : state) {
        Pass(frames[i], s);
        i = (i + 1) % frames.size();
    }
}

// Each frame's markers, found once, so that the overlay is timed alone.
struct DetectedFrame {
    cv::Mat resized;
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonicalMarkers;
};

const std::vector<DetectedFrame>& detectedFrames() {
    static const std::vector<DetectedFrame> frames = [] {
        std::vector<DetectedFrame> all;
        for (const cv::Mat& frame : demoFrames()) {
            DetectedFrame d;
            findMarkersInFrame(frame, d.resized, d.markers, d.canonicalMarkers);
            all.push_back(d);
        }
        return all;
    }();
    return frames;
}

template <bool Plain>
void overlayOnly(benchmark::State& state) {
    cv::Mat shown;
    const std::vector<DetectedFrame>& frames = detectedFrames();
    size_t i = 0, markers = 0;
    for (auto _ : state) {
        const DetectedFrame& d = frames[i];
        if (Plain)
            shown = referenceOverlay(d.resized, picture(), d.markers, d.canonicalMarkers);
        else
            pastePictureOverMarkers(d.resized, picture(), d.markers, d.canonicalMarkers, shown);
        markers += d.markers.size();
        i = (i + 1) % frames.size();
    }
    // Seconds per pasted marker (every square found, read or not).
    state.counters["per_marker"] = benchmark::Counter(
        static_cast<double>(markers), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The background buffer for a frame of the given size fitted to a window of the given size:
// today's 640x360 in the window it fills (no scaling), a 4:3 camera's 640x480 shrunk between
// bars, and 640x360 in a window resized to 1280x720.
void background(benchmark::State& state) {
    const cv::Size frameSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const cv::Size window(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
    cv::Mat frame;
    cv::resize(demoFrames().front(), frame, frameSize);
    const cv::Size drawn = fitFrameToWindow(frameSize, window).drawn;
    cv::Mat buffer;
    for (auto _ : state) makeBackgroundBuffer(frame, buffer, drawn);
}

}  // namespace

BENCHMARK(background)
    ->Name("background")
    ->Args({640, 360, 640, 360})
    ->Args({640, 480, 640, 360})
    ->Args({640, 360, 1280, 720})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(wholePass, viewerPass)->Name("pass/viewer")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(wholePass, plainPass)->Name("pass/plain")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(overlayOnly, false)->Name("overlay/viewer")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(overlayOnly, true)->Name("overlay/plain")->Unit(benchmark::kMillisecond);
