#include "detect_markers_robust.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "cell_sampling.h"
#include "code_orientation.h"
#include "code_verification.h"
#include "dark_quads.h"
#include "edge_refinement.h"
#include "frame_mapping.h"
#include "local_range_threshold.h"

namespace {

constexpr double kOutlineSmoothing = 0.8;
// Ink and paper must differ by this many grey levels in the window around an edge.
constexpr int kMinWindowContrast = 20;
// A black square of 16 pixels a side has about 60 boundary pixels; seen obliquely, fewer.
constexpr int kMinOutlinePoints = 32;
// How far the true edge may lie from the rough outline, in cells, and in pixels at least and
// at most.
constexpr float kEdgeReachCells = 0.5f;
constexpr float kMinEdgeReach = 1.5f, kMaxEdgeReach = 4.0f;

// A reading with the clearance it was made with, to choose between two readings of one marker,
// and its place in the order the outlines were found.
struct Reading {
    OrientedMarker marker;
    float clearance;
    float side;
    size_t order;
};

// square is in pixels of gray, which has sourceScale pixels per pixel of the searched frame.
bool readMarker(const cv::Mat& gray, float sourceScale, Quad square, Reading& reading) {
    const float cell = meanSideLength(square) / 7.0f;
    const float reach = std::clamp(kEdgeReachCells * cell, kMinEdgeReach * sourceScale,
                                   kMaxEdgeReach * sourceScale);
    if (!refineQuadEdges(gray, reach, square)) return false;
    if (!refineQuadEdges(gray, reach, square)) return false;
    CellValues cells;
    sampleCells(gray, square, cells);
    CodeReading code;
    if (!readVerifiedCode(cells, code)) return false;
    if (!orientMarker(code.bitGrid, square, reading.marker)) return false;
    reading.clearance = code.clearance;
    reading.side = meanSideLength(square);
    return true;
}

// One reading per marker: of two readings whose centres lie within half a side of each other,
// the clearer one stays. The survivors keep the order their outlines were found in.
void keepOnePerMarker(std::vector<Reading>& readings) {
    std::stable_sort(readings.begin(), readings.end(),
                     [](const Reading& a, const Reading& b) { return a.clearance > b.clearance; });
    std::vector<Reading> kept;
    for (const Reading& r : readings) {
        const auto near = [&](const Reading& k) {
            return cv::norm(k.marker.center() - r.marker.center()) <
                   0.5f * std::min(k.side, r.side);
        };
        if (std::none_of(kept.begin(), kept.end(), near)) kept.push_back(r);
    }
    std::sort(kept.begin(), kept.end(),
              [](const Reading& a, const Reading& b) { return a.order < b.order; });
    readings = std::move(kept);
}

}  // namespace

void detectMarkersRobust(const cv::Mat& gray, cv::Size frameSize,
                         std::vector<OrientedMarker>& markers) {
    markers.clear();
    if (gray.empty()) return;
    cv::Mat searched = gray;
    if (gray.size() != frameSize) cv::resize(gray, searched, frameSize, 0, 0, cv::INTER_AREA);
    // The outlines are searched in a slightly smoothed frame: texture and sensor noise then
    // break into far fewer specks, while edges and corners are measured in the frame itself.
    cv::Mat smoothed, dark;
    cv::GaussianBlur(searched, smoothed, cv::Size(5, 5), kOutlineSmoothing);
    binarizeByLocalRange(smoothed, kMinWindowContrast, dark);
    std::vector<Quad> quads;
    findDarkQuads(dark, kMinOutlinePoints, quads);

    const float sourceScale = static_cast<float>(gray.cols) / frameSize.width;
    std::vector<Reading> readings;
    for (Quad quad : quads) {
        for (cv::Point2f& corner : quad) corner = frameToSource(corner, gray.size(), frameSize);
        Reading reading;
        reading.order = readings.size();
        if (readMarker(gray, sourceScale, quad, reading)) readings.push_back(reading);
    }
    keepOnePerMarker(readings);
    for (Reading& reading : readings) {
        for (cv::Point2f& corner : reading.marker.corners)
            corner = sourceToFrame(corner, gray.size(), frameSize);
        markers.push_back(reading.marker);
    }
}
