#pragma once

#include <opencv2/core.hpp>
#include <string>

#include "media_files.h"

// Writes what the window shows into a video file, one picture per pass.
class WindowRecorder {
  public:
    // Opens path for pictures of the given size at fps frames per second: Motion JPEG for a
    // name ending in .avi, MPEG-4 otherwise. False when the file cannot be written.
    bool open(const std::string& path, cv::Size size, double fps);
    bool isOpen() const { return writer_.isOpened(); }
    // Appends what the pass has drawn: the window's back buffer, scaled to the recording's
    // size if the window has been resized since.
    void recordWindow(cv::Size window);
    int recorded() const { return recorded_; }
    void close() { writer_.release(); }

  private:
    media::VideoWriter writer_;
    cv::Size size_;
    int recorded_ = 0;
};
