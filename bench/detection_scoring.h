#pragma once

#include <vector>

#include "bench_detectors.h"
#include "marker_scene.h"

// A detection is correct when its id is a true marker's and its centre lies within
// max(2 px, 10 % of the side) of that marker's true centre (centres are the means of the
// corners, for the truth and every detector alike); one that matches no true marker is a
// wrong id. Corner errors are kept for correct detections of markers whose side is at least
// kCornerErrorMinSide, where corners can be told to a fraction of a pixel, unless a case says
// otherwise.
constexpr double kCornerErrorMinSide = 60.0;

// Whether found is a correct detection of truth in that sense.
bool detects(const Found& found, const TrueMarker& truth);

// One frame: which true markers were found and which detections were correct.
struct FrameScore {
    std::vector<bool> truthFound;
    std::vector<bool> detectionCorrect;
};

// What one detector did over many frames.
struct Tally {
    long markers = 0;  // true markers shown
    long found = 0;    // of them, found
    long wrong = 0;    // detections matching no true marker with their id
    long frames = 0;
    double seconds = 0.0;              // spent in the detector
    std::vector<double> cornerErrors;  // pixels, one per corner
};

FrameScore scoreFrame(const std::vector<TrueMarker>& truth, const std::vector<Found>& found,
                      CornerOrder order, Tally& tally,
                      double cornerErrorMinSide = kCornerErrorMinSide);

// The value below which share (0..1) of the values lie; NaN for none.
double percentile(std::vector<double> values, double share);
