/*
 * Paces frames against one start time, not the previous frame, so late wake-ups don't add up: at
 * 25 per second, with 50 counted, the next is due at 2 s.
 */
#include "playback_clock.h"

#include <cmath>
#include <thread>

void PlaybackClock::start(double framesPerSecond) {
    framesPerSecond_ =
        std::isfinite(framesPerSecond) && framesPerSecond > 0 ? framesPerSecond : 30.0;
    start_ = std::chrono::steady_clock::now();
    frames_ = 0;
}

void PlaybackClock::waitForNextFrame() {
    const auto due = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(frames_ / framesPerSecond_));
    std::this_thread::sleep_until(due);
    ++frames_;
}
