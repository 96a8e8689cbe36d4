#pragma once

#include <opencv2/core.hpp>
#include <thread>

#include "bounded_queue.h"
#include "media_files.h"

// A video's frames decoded on a thread of its own, a few ahead of the pass that takes them, so
// that decoding the next frame overlaps drawing this one.
class FrameReader {
  public:
    // Starts reading the source from where it stands; nothing else may use the source until the
    // reader is gone.
    explicit FrameReader(media::VideoCapture& source);
    // Stops reading (the frames read ahead are dropped) and waits for the thread to end.
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // The next frame in the video's order; false once the source gives no more.
    bool next(cv::Mat& frame);

  private:
    BoundedQueue<cv::Mat> frames_;
    std::thread reading_;
};
