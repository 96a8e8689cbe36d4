#include "detect_markers_robust.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "cell_sampling.h"
#include "code_orientation.h"
#include "code_verification.h"
#include "dark_quads.h"
#include "debug_images.h"
#include "detection_trace.h"
#include "edge_refinement.h"
#include "frame_mapping.h"
#include "grey_shrink.h"
#include "local_range_threshold.h"
#include "log_grey_quads.h"
#include "square_ring.h"

namespace arv::detail {

namespace {

constexpr double kOutlineSmoothing = 0.8;
// A source shrunk to the searched frame by this factor or more is smooth enough already: the
// shrinking averages its pixels, and smoothing again would blur the margin of the smallest
// markers into what lies around them.
constexpr int kUnsmoothedShrink = 3;
// Ink and paper must differ by this many grey levels in the window around an edge.
constexpr int kMinWindowContrast = 20;
// A black square of 16 pixels a side has about 60 boundary pixels; seen obliquely, fewer.
constexpr int kMinOutlinePoints = 32;
// The second look (findDarkQuadsInLogGrey) is for squares of at least this many pixels: the
// cells of smaller ones are read less surely, and it gives them no better outline than the first.
constexpr float kMinSecondLookSide = 32.0f;
// It is for squares whose margin the first look's threshold took for dark: at least this share of
// the points on their sides dark there; where it took the margin for light, the square was an
// outline of its own.
constexpr float kMinDarkMarginShare = 0.5f;
constexpr int kMarginSamplesPerSide = 8;
// How far the true edge may lie from the rough outline, in cells, and in pixels at least and
// at most.
constexpr float kEdgeReachCells = 0.5f;
constexpr float kMinEdgeReach = 1.5f, kMaxEdgeReach = 4.0f;
// A rough outline is measured only when its border ring's median grey lies this far below its
// margin ring's (and measured a second time and read only when it still does once measured),
constexpr float kMinRingContrast = 12.0f;
// and the lightest centre of its code cells at least this share of the way from the border ring's
// grey to the margin ring's: every valid code has white cells, and the markers read show about 1,
// while nearly half the outlines of ordinary frames that fail the reading (dark blobs) show less.
constexpr float kMinLightestCodeShare = 0.5f;
// The corners of a marker read are refined until they move less than this (pixels of the
// searched frame), at most this many more times: the corners of a smeared marker creep on pass
// after pass without settling, and past six passes they creep away from the true corners (on the
// motion-blurred frames the 95th percentile of corner errors is 1.12 pixels after six, 1.23 after
// eight; the other cases' figures are the same either way).
constexpr float kSettledCorner = 0.01f;
constexpr int kMaxSettlingPasses = 6;

// A reading with how sure it is (its unclear cells and its clearance), to choose between two
// readings of one marker, its code's confidence (naming the marker again from settled corners
// makes a new OrientedMarker) and its place in the order the outlines were found.
struct Reading {
    OrientedMarker marker;
    int unclearCells;
    float clearance;
    float confidence;
    float side;
    size_t order;

    // Fewer cells that could not be told first, then the clearer cells.
    bool surerThan(const Reading& other) const {
        return unclearCells != other.unclearCells ? unclearCells < other.unclearCells
                                                  : clearance > other.clearance;
    }
};

// One outline on its way to a reading: its corners (pixels of gray), refined in place as far as
// they get, its cells once sampled, the code cells and the reading once read, and whether its
// corners have settled.
struct Attempt {
    Quad square;
    std::optional<CellValues> cells;
    cv::Mat code;
    Reading reading;
    bool settled = false;
};

// gray has sourceScale pixels per pixel of the searched frame.
EdgeReach edgeReach(float sourceScale) {
    return {kEdgeReachCells, kMinEdgeReach * sourceScale, kMaxEdgeReach * sourceScale};
}

// The reading of an outline, its corners refined but not yet settled: which marker it is does
// not depend on them, only which of its corners is the printed top-left.
bool readMarker(const cv::Mat& gray, float sourceScale, StageTimer& timer, Attempt& attempt) {
    Quad& square = attempt.square;
    // The first look, at the rough outline and again at the outline measured once.
    const auto promising = [&] {
        return darkRingInLightRing(gray, square, kMinRingContrast, kMinLightestCodeShare);
    };
    const bool worthMeasuring = promising();
    timer.lap("cells");
    if (!worthMeasuring) return false;
    const EdgeReach reach = edgeReach(sourceScale);
    const bool refined =
        refineQuadEdges(gray, reach, square) && promising() && refineQuadEdges(gray, reach, square);
    timer.lap("refine");
    if (!refined) return false;
    sampleCells(gray, square, attempt.cells.emplace());
    timer.lap("cells");
    CodeReading code;
    const bool verified = readVerifiedCode(*attempt.cells, code);
    timer.lap("code");
    if (!verified) return false;
    Reading& reading = attempt.reading;
    const bool oriented = orientMarker(code.cells, square, reading.marker);
    timer.lap("orientation");
    if (!oriented) return false;
    attempt.code = code.cells;
    reading.clearance = code.clearance;
    reading.unclearCells = code.unclearCells;
    reading.confidence = code.confidence;
    return true;
}

// The corners of a reading refined until they settle, and the marker named from them again.
void settleReading(const cv::Mat& gray, float sourceScale, StageTimer& timer, Attempt& attempt) {
    const EdgeReach reach = edgeReach(sourceScale);
    settleQuadEdges(gray, reach, kSettledCorner * sourceScale, kMaxSettlingPasses, attempt.square);
    placeNarrowEdges(gray, reach, attempt.square);
    timer.lap("refine");
    orientMarker(attempt.code, attempt.square, attempt.reading.marker);
    timer.lap("orientation");
    attempt.reading.side = meanSideLength(attempt.square);
    attempt.settled = true;
}

// The reading of a dark region from its guesses, tried in order. They go from a square that ends
// at the frame's edge to ones that go on further and further beyond it: the first that reads is
// the smallest square the marker can be, and guesses farther out only stretch its cells over
// rows that lie beyond the frame, which can read as another valid code. So the first guess that
// reads is kept, unless the next ones, while they read the same id, leave fewer cells unclear.
// Only the reading kept has its corners settled, and those that are pictured.
std::optional<Attempt> readRegion(const cv::Mat& gray, cv::Size frameSize,
                                  const SquareGuesses& guesses, StageTimer& timer,
                                  std::vector<Attempt>& attempts) {
    const float sourceScale = static_cast<float>(gray.cols) / frameSize.width;
    std::optional<Attempt> kept;
    for (const Quad& guess : guesses) {
        Attempt attempt;
        for (int k = 0; k < 4; ++k)
            attempt.square[k] = frameToSource(guess[k], gray.size(), frameSize);
        const bool read = readMarker(gray, sourceScale, timer, attempt);
        if (timer.wantsImages()) {
            if (read) settleReading(gray, sourceScale, timer, attempt);
            attempts.push_back(attempt);
        }
        if (kept && (!read || attempt.reading.marker.id != kept->reading.marker.id)) break;
        if (read && (!kept || attempt.reading.unclearCells < kept->reading.unclearCells))
            kept = attempt;
        // No later guess leaves fewer than no cells unclear: the rest are read for the pictures
        // only.
        if (kept && kept->reading.unclearCells == 0 && !timer.wantsImages()) break;
    }
    if (kept && !kept->settled) settleReading(gray, sourceScale, timer, *kept);
    return kept;
}

// The share of points on the square's sides that dark (the first look's threshold, of the
// frame's size) holds dark, of those that lie in the frame: about half where the border's edge
// meets a margin taken for light, all where the margin was taken for dark too.
float darkMarginShare(const Quad& square, const cv::Mat& dark) {
    return darkShareOnRing(square, 0.0f, kMarginSamplesPerSide, dark);
}

// Whether a square of the second look is one to read: large enough, its sides dark in the first
// look, not an outline the first look tried already, nor one of a marker read (centres within
// half a side, as for duplicates).
bool worthSecondLook(const Quad& square, const std::vector<SquareGuesses>& regions,
                     const std::vector<Reading>& readings, const cv::Mat& dark, cv::Size graySize,
                     cv::Size frameSize) {
    const float side = meanSideLength(square);
    if (side < kMinSecondLookSide || darkMarginShare(square, dark) < kMinDarkMarginShare)
        return false;
    const auto tried = [&](const SquareGuesses& guesses) {
        return sameSquare(guesses.front(), square);
    };
    const auto read = [&](const Reading& r) {
        return cv::norm(sourceToFrame(r.marker.center(), graySize, frameSize) -
                        quadCentre(square)) < 0.5f * side;
    };
    return std::none_of(regions.begin(), regions.end(), tried) &&
           std::none_of(readings.begin(), readings.end(), read);
}

// One reading per marker: of two readings whose centres lie within half a side of each other,
// the surer one stays. The survivors keep the order their outlines were found in.
void keepOnePerMarker(std::vector<Reading>& readings) {
    std::stable_sort(readings.begin(), readings.end(),
                     [](const Reading& a, const Reading& b) { return a.surerThan(b); });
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

// Every outline after refinement with the id it was read as or -1, and the cells of those
// that got as far as sampling, labelled alike; in pixels of the searched frame.
void addAttemptImages(const std::vector<Attempt>& attempts, const cv::Mat& gray,
                      const cv::Mat& searched, StageTimer& timer) {
    timer.image("quads", [&] {
        std::vector<Quad> squares;
        std::vector<int> ids;
        for (const Attempt& attempt : attempts) {
            Quad& square = squares.emplace_back();
            for (int k = 0; k < 4; ++k)
                square[k] = sourceToFrame(attempt.square[k], gray.size(), searched.size());
            ids.push_back(attempt.reading.marker.id);
        }
        return drawIdentifiedQuads(searched, squares, ids);
    });
    timer.image("cells", [&] {
        std::vector<cv::Mat> tiles;
        std::vector<int> ids;
        for (const Attempt& attempt : attempts) {
            if (!attempt.cells) continue;
            tiles.push_back(cellsImage(*attempt.cells));
            ids.push_back(attempt.reading.marker.id);
        }
        const int side = kSampledCells * kCellPixels;
        return tileLabelled(tiles, ids, cv::Size(side, side));
    });
}

}  // namespace

void detectMarkersRobust(const cv::Mat& gray, cv::Size frameSize,
                         std::vector<OrientedMarker>& markers, DetectionTrace* trace) {
    std::vector<Quad> measuredCorners;
    detectMarkersRobust(gray, frameSize, markers, measuredCorners, trace);
}

void detectMarkersRobust(const cv::Mat& gray, cv::Size frameSize,
                         std::vector<OrientedMarker>& markers, std::vector<Quad>& measuredCorners,
                         DetectionTrace* trace) {
    markers.clear();
    measuredCorners.clear();
    if (gray.empty()) return;
    StageTimer timer(trace);
    cv::Mat searched = gray;
    if (gray.size() != frameSize) shrinkGrey(gray, frameSize, searched);
    timer.lap("shrink");
    // The outlines are searched in a slightly smoothed frame: texture and sensor noise then
    // break into far fewer specks, while edges and corners are measured in the frame itself.
    cv::Mat smoothed, dark;
    if (gray.cols >= kUnsmoothedShrink * frameSize.width)
        smoothed = searched;
    else
        cv::GaussianBlur(searched, smoothed, cv::Size(5, 5), kOutlineSmoothing);
    timer.lap("smooth");
    binarizeByLocalRange(smoothed, kMinWindowContrast, dark);
    timer.lap("threshold");
    timer.image("dark", [&] { return dark; });
    std::vector<SquareGuesses> regions;
    findDarkQuads(dark, kMinOutlinePoints, regions);
    timer.lap("outlines");
    timer.image("outlines", [&] {
        std::vector<Quad> likeliest;
        for (const SquareGuesses& guesses : regions) likeliest.push_back(guesses.front());
        return drawOutlines(searched, likeliest);
    });

    for (const char* stage : {"refine", "cells", "code", "orientation"}) timer.declare(stage);
    std::vector<Reading> readings;
    std::vector<Attempt> attempts;  // kept for the pictures only
    const auto readGuesses = [&](const SquareGuesses& guesses) {
        std::optional<Attempt> read = readRegion(gray, frameSize, guesses, timer, attempts);
        if (!read) return;
        read->reading.order = readings.size();
        readings.push_back(read->reading);
    };
    for (const SquareGuesses& guesses : regions) readGuesses(guesses);
    // A second look, in logarithms of grey, for squares that light falling off steeply joined to
    // their surroundings through their dim margin; its outlines count with the first's.
    std::vector<Quad> secondLook;
    findDarkQuadsInLogGrey(smoothed, kMinOutlinePoints, secondLook);
    timer.lap("outlines");
    for (const Quad& square : secondLook) {
        if (worthSecondLook(square, regions, readings, dark, gray.size(), frameSize))
            readGuesses({square});
    }
    keepOnePerMarker(readings);
    for (Reading& reading : readings) {
        measuredCorners.push_back(reading.marker.corners);
        reading.marker.confidence = reading.confidence;
        for (cv::Point2f& corner : reading.marker.corners)
            corner = sourceToFrame(corner, gray.size(), frameSize);
        markers.push_back(reading.marker);
    }
    timer.lap("duplicates");
    addAttemptImages(attempts, gray, searched, timer);
}

}  // namespace arv::detail
