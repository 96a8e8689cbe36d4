#include "frame_reader.h"

#include <utility>

namespace {

// Frames decoded ahead of the pass: one would do for a steady pass; a few more absorb a pass
// that takes longer than the next decode (a frame of 1280x720 holds 2.7 MB).
constexpr std::size_t kFramesAhead = 3;

void readAll(media::VideoCapture& source, BoundedQueue<cv::Mat>& frames) {
    for (;;) {
        // A fresh image each time: the queued ones must not share the decoder's buffer.
        cv::Mat frame;
        if (!source.read(frame) || !frames.push(std::move(frame))) break;
    }
    frames.close();
}

}  // namespace

FrameReader::FrameReader(media::VideoCapture& source)
    : frames_(kFramesAhead), reading_(readAll, std::ref(source), std::ref(frames_)) {}

FrameReader::~FrameReader() {
    frames_.close();
    reading_.join();
}

bool FrameReader::next(cv::Mat& frame) {
    std::optional<cv::Mat> read = frames_.pop();
    if (!read) return false;
    frame = std::move(*read);
    return true;
}
