// Milliseconds per frame of the marker detection as a whole, of each stage on its own, and of
// the floor that any detection pays: the adaptive threshold and the contour search.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "candidates.h"
#include "canonical.h"
#include "contours.h"
#include "detect_markers.h"
#include "detection_frames.h"
#include "identify.h"
#include "near_duplicates.h"

using namespace arv::detail;

namespace {

// Every stage's input for every frame, computed once so that a stage is timed alone.
struct StageInputs {
    std::vector<cv::Mat> bw;  // before the contour search, which may overwrite it
    std::vector<std::vector<Contour>> contours;
    std::vector<std::vector<Marker>> candidates;
    std::vector<std::vector<Marker>> markers;
    std::vector<std::vector<cv::Mat>> canonical;
    std::vector<std::vector<cv::Mat>> binarisedCanonical;
};

// The function-local static is filled on the first call and shared by the stage benchmarks after
// that. They call it before their timed loop, so the preparation is not in their figures. The
// outer index of each list is the frame index of demoGrayFrames().
const StageInputs& stageInputs() {
    static const StageInputs inputs = [] {
        StageInputs in;
        for (const cv::Mat& gray : demoGrayFrames()) {
            cv::Mat bw, searched;
            binarizeFrame(gray, bw);
            // Assigning a cv::Mat shares its pixels, so only a clone keeps the stored bw as
            // binarizeFrame left it once the search has run.
            searched = bw.clone();
            std::vector<Contour> contours;
            extractContours(searched, contours, kMinContourPoints);
            std::vector<Marker> candidates, markers;
            findCandidates(contours, candidates, kMinSquaredSideLength);
            // The copy keeps candidates as findCandidates left it, whatever the removal does to
            // the list it is given.
            std::vector<Marker> working = candidates;
            removeNearDuplicates(working, markers);
            std::vector<cv::Mat> canonical, binarised;
            makeCanonicalImages(gray, markers, canonical);
            for (const cv::Mat& image : canonical) {
                // Each image gets a Mat of its own. Pushing one reused Mat would leave the entries
                // sharing the same pixels.
                binarised.emplace_back();
                // With THRESH_OTSU the 125 is ignored: the threshold comes from the image's own
                // histogram, and pixels above it become 255, the rest 0.
                cv::threshold(image, binarised.back(), 125.0, 255.0,
                              cv::THRESH_BINARY | cv::THRESH_OTSU);
            }
            // This copies only the Mat header. The pixels stay separate per frame because bw is
            // declared inside the loop.
            in.bw.push_back(bw);
            in.contours.push_back(contours);
            in.candidates.push_back(candidates);
            in.markers.push_back(markers);
            in.canonical.push_back(canonical);
            in.binarisedCanonical.push_back(binarised);
        }
        return in;
    }();
    return inputs;
}

// Runs stage(frameIndex) once per iteration, cycling through the frames.
template <typename Stage>
void perFrame(benchmark::State& state, Stage stage) {
    // There must be at least one frame, as the index is used before it wraps and the remainder is
    // taken by this count.
    const size_t frameCount = demoGrayFrames().size();
    size_t i = 0;
    for (auto _ : state) {
        stage(i);
        // With three frames the order is 0, 1, 2, 0, so the reported time is a mean over the
        // frames, not the time of one of them.
        i = (i + 1) % frameCount;
    }
}

void wholeDetection(benchmark::State& state) {
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonical;
    perFrame(state, [&](size_t i) { detectMarkers(demoGrayFrames()[i], markers, canonical); });
}

// Here bw goes to the search without a copy, since binarizeFrame writes it afresh in the next
// iteration.
void floorThresholdAndContours(benchmark::State& state) {
    cv::Mat bw;
    std::vector<Contour> contours;
    perFrame(state, [&](size_t i) {
        binarizeFrame(demoGrayFrames()[i], bw);
        extractContours(bw, contours, kMinContourPoints);
    });
}

void stageBinarize(benchmark::State& state) {
    cv::Mat bw;
    perFrame(state, [&](size_t i) { binarizeFrame(demoGrayFrames()[i], bw); });
}

void stageContours(benchmark::State& state) {
    const StageInputs& in = stageInputs();
    cv::Mat bw;
    std::vector<Contour> contours;
    perFrame(state, [&](size_t i) {
        // The stored image must survive for the next round, so the search gets a copy. Its cost is
        // in the figure, though copyTo reuses the buffer while size and type stay the same.
        in.bw[i].copyTo(bw);
        extractContours(bw, contours, kMinContourPoints);
    });
}

void stageCandidates(benchmark::State& state) {
    const StageInputs& in = stageInputs();
    std::vector<Marker> candidates;
    perFrame(state, [&](size_t i) {
        candidates.clear();
        findCandidates(in.contours[i], candidates, kMinSquaredSideLength);
    });
}

void stageNearDuplicates(benchmark::State& state) {
    const StageInputs& in = stageInputs();
    std::vector<Marker> candidates, markers;
    perFrame(state, [&](size_t i) {
        // Restores the full list before each removal, otherwise later iterations could start from
        // an already reduced one. The copy is timed too.
        candidates = in.candidates[i];
        removeNearDuplicates(candidates, markers);
    });
}

void stageCanonicalImages(benchmark::State& state) {
    const StageInputs& in = stageInputs();
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonical;
    perFrame(state, [&](size_t i) {
        markers = in.markers[i];
        canonical.clear();
        makeCanonicalImages(demoGrayFrames()[i], markers, canonical);
    });
}

// One iteration covers all canonical images of a frame, so the time grows with the number of
// markers found in it.
void stageOtsu(benchmark::State& state) {
    const StageInputs& in = stageInputs();
    cv::Mat binarised;
    perFrame(state, [&](size_t i) {
        for (const cv::Mat& image : in.canonical[i])
            cv::threshold(image, binarised, 125.0, 255.0, cv::THRESH_BINARY | cv::THRESH_OTSU);
    });
}

void stageIdentify(benchmark::State& state) {
    const StageInputs& in = stageInputs();
    std::vector<Marker> markers;
    perFrame(state, [&](size_t i) {
        // The stored markers were saved before any identification, so each iteration starts from
        // unread ones, in the same order as their binarised images.
        markers = in.markers[i];
        identifyMarkers(in.binarisedCanonical[i], markers);
    });
}

}  // namespace

BENCHMARK(wholeDetection)->Unit(benchmark::kMillisecond);
BENCHMARK(floorThresholdAndContours)->Unit(benchmark::kMillisecond);
BENCHMARK(stageBinarize)->Unit(benchmark::kMillisecond);
BENCHMARK(stageContours)->Unit(benchmark::kMillisecond);
BENCHMARK(stageCandidates)->Unit(benchmark::kMillisecond);
BENCHMARK(stageNearDuplicates)->Unit(benchmark::kMillisecond);
BENCHMARK(stageCanonicalImages)->Unit(benchmark::kMillisecond);
BENCHMARK(stageOtsu)->Unit(benchmark::kMillisecond);
BENCHMARK(stageIdentify)->Unit(benchmark::kMillisecond);
