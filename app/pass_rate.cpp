/*
 * Keeps recent pass times in a queue, oldest first, and derives the rate from its two ends.
 */
#include "pass_rate.h"

namespace {

constexpr std::chrono::seconds kAveragedOver{1};

}  // namespace

void PassRate::count(Clock::time_point now) {
    passes_.push_back(now);
    while (now - passes_.front() > kAveragedOver) passes_.pop_front();
}

double PassRate::perSecond() const {
    if (passes_.size() < 2) return 0.0;
    const double seconds = std::chrono::duration<double>(passes_.back() - passes_.front()).count();
    // Five passes over 0.5 s bound four intervals: 4 / 0.5 = 8.
    return seconds > 0.0 ? (passes_.size() - 1) / seconds : 0.0;
}
