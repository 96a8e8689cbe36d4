#pragma once

#include <arviewer/trace.h>

#include <chrono>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace arv::detail {

// Times consecutive stages into a trace, or does nothing at all when there is none: each lap
// gives the time since the lap before (or since the timer was made) to the named stage.
class StageTimer {
  public:
    explicit StageTimer(DetectionTrace* trace);

    void lap(const char* stage);
    // Lists the stage with no time yet, so that it appears even in a frame where it never runs.
    void declare(const char* stage);
    // Forgets the time since the last lap: it went to stages timed elsewhere.
    void restart();

    bool wantsImages() const { return trace_ && trace_->withImages(); }
    // Stores makeImage() when the trace wants images; the drawing counts toward no stage.
    template <typename MakeImage>
    void image(const char* name, MakeImage makeImage) {
        if (!wantsImages()) return;
        trace_->addImage(name, makeImage());
        restart();
    }

  private:
    DetectionTrace* trace_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace arv::detail
