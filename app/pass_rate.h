#pragma once

#include <chrono>
#include <deque>

// How many passes the viewer makes per second, averaged over the last second's passes: steady
// enough to read, quick to follow a change.
class PassRate {
  public:
    using Clock = std::chrono::steady_clock;

    // Counts a pass made at `now` (times given in order).
    void count(Clock::time_point now);
    // Passes per second between the first and last of the passes counted in the second before
    // the last one; 0 until two passes are counted.
    double perSecond() const;

  private:
    std::deque<Clock::time_point> passes_;
};
