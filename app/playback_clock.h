#pragma once

#include <chrono>

// Paces the reading of a video file to the file's own frame rate.
class PlaybackClock {
  public:
    // A rate that is not a positive number (unknown to the file) counts as 30 per second.
    void start(double framesPerSecond);
    // Sleeps until the next frame is due, then counts it.
    void waitForNextFrame();

  private:
    std::chrono::steady_clock::time_point start_;
    double framesPerSecond_ = 30.0;
    long frames_ = 0;
};
