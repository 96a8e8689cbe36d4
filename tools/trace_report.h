#pragma once

#include <cstdio>
#include <string>

#include "detection_trace.h"

// Writes every image of the trace into dir, named by the frame and the image, as
// frame-000012-binarised.png for image "binarised" of frame 12; false when one cannot be written.
bool writeDebugImages(const std::string& dir, int frame, const arv::DetectionTrace& trace);

// The stage times of every frame, one line each, and at the end their totals and means:
//   frame 12: scale 0.210 ms, grey 0.050 ms, threshold 0.130 ms, ...
//   total of 30 frames: scale 6.300 ms, ...
//   mean per frame: scale 0.210 ms, ...
class TimingReport {
  public:
    explicit TimingReport(std::FILE* out) : out_(out) {}

    void addFrame(int frame, const arv::DetectionTrace& trace);
    // Nothing when no frame was added.
    void printSummary() const;

  private:
    std::FILE* out_;
    int frames_ = 0;
    arv::DetectionTrace totals_;
};
