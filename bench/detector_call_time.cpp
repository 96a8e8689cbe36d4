// detector_call_time: how long one arv::Detector::detect call takes on image files, through the
// C++ API, for bench_python_overhead.py to set the Python module's calls against.
//
// Usage: detector_call_time [--robust] ROUNDS IMAGE...
// The images are read first (as stored), then each round detects every one of them once
// through one detector, on one thread; each round's mean seconds a call is one line.
#include <arviewer/detector.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <vector>

namespace {

double roundSecondsPerCall(arv::Detector& detector, const std::vector<cv::Mat>& images) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (const cv::Mat& image : images) detector.detect(image);
    const std::chrono::duration<double> spent = Clock::now() - start;
    return spent.count() / images.size();
}

}  // namespace

int main(int argc, char** argv) {
    const bool robust = argc > 1 && std::strcmp(argv[1], "--robust") == 0;
    const int first = robust ? 2 : 1;
    if (argc < first + 2) {
        std::fprintf(stderr, "Usage: detector_call_time [--robust] ROUNDS IMAGE...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[first]);
    std::vector<cv::Mat> images;
    for (int i = first + 1; i < argc; ++i) {
        images.push_back(cv::imread(argv[i], cv::IMREAD_UNCHANGED));
        if (images.back().empty()) {
            std::fprintf(stderr, "detector_call_time: cannot read %s\n", argv[i]);
            return 1;
        }
    }
    cv::setNumThreads(1);
    arv::DetectorOptions options;
    if (robust) options.mode = arv::DetectionMode::Robust;
    arv::Detector detector(options);
    for (int round = 0; round < rounds; ++round)
        std::printf("%.9g\n", roundSecondsPerCall(detector, images));
    return 0;
}
