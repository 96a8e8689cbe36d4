/*
 * Collects stage times and pictures by name, and measures the times as the gaps between successive
 * laps. Without a trace the timer never reads the clock.
 */
#include "detection_trace.h"

#include <algorithm>
#include <utility>

namespace arv {

void DetectionTrace::clear() {
    stages_.clear();
    images_.clear();
}

void DetectionTrace::addTime(const std::string& stage, double milliseconds) {
    const auto known = std::find_if(stages_.begin(), stages_.end(),
                                    [&](const Stage& s) { return s.name == stage; });
    // A stage lapped twice, say 3 ms and then 2 ms, stays one entry of 5 ms, in the place where it
    // was first named.
    if (known != stages_.end()) {
        known->milliseconds += milliseconds;
    } else {
        stages_.push_back({stage, milliseconds});
    }
}

void DetectionTrace::addImage(const std::string& name, cv::Mat image) {
    images_.push_back({name, std::move(image)});
}

}  // namespace arv

namespace arv::detail {

StageTimer::StageTimer(DetectionTrace* trace) : trace_(trace) { restart(); }

void StageTimer::lap(const char* stage) {
    if (!trace_) return;
    const auto now = std::chrono::steady_clock::now();
    trace_->addTime(stage, std::chrono::duration<double, std::milli>(now - last_).count());
    // Continues from the reading taken above, not a new one, so no time is lost between
    // consecutive laps.
    last_ = now;
}

void StageTimer::declare(const char* stage) {
    if (trace_) trace_->addTime(stage, 0.0);
}

void StageTimer::restart() {
    if (trace_) last_ = std::chrono::steady_clock::now();
}

}  // namespace arv::detail
