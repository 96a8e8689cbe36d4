#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <thread>

#include "bounded_queue.h"
#include "media_files.h"

// Writes what the window shows into a video file, one picture per pass. The pass only reads the
// window; the pictures are scaled and encoded on a thread of the recorder's own.
class WindowRecorder {
  public:
    WindowRecorder();
    // Finishes the file as close does: a viewer ended mid-recording keeps every pass recorded.
    ~WindowRecorder();
    WindowRecorder(const WindowRecorder&) = delete;
    WindowRecorder& operator=(const WindowRecorder&) = delete;

    // Opens path, once, for pictures of the given size at fps frames per second: Motion JPEG
    // for a name ending in .avi, MPEG-4 otherwise. False when the file cannot be written.
    bool open(const std::string& path, cv::Size size, double fps);
    // Appends what the pass has drawn: the window's back buffer, scaled to the recording's
    // size if the window has been resized since.
    void recordWindow(cv::Size window);
    int recorded() const { return recorded_; }
    // Writes every picture recorded so far and finishes the file.
    void close();

  private:
    media::VideoWriter writer_;  // used by the writing thread alone while it runs
    cv::Size size_;
    int recorded_ = 0;
    BoundedQueue<cv::Mat> pictures_;
    std::thread writing_;
};
