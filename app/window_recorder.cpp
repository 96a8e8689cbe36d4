#include <GL/glew.h>

#include "window_recorder.h"

#include <opencv2/imgproc.hpp>

#include "window_pixels.h"

namespace {

// Pictures waiting to be encoded: enough to ride out an encode slower than a pass now and then,
// few enough that the pass waits rather than piling up memory when encoding is the slower one.
constexpr std::size_t kPicturesQueued = 3;

void writeAll(BoundedQueue<cv::Mat>& pictures, cv::Size size, media::VideoWriter& writer) {
    while (std::optional<cv::Mat> picture = pictures.pop()) {
        if (picture->size() != size) cv::resize(*picture, *picture, size, 0, 0, cv::INTER_AREA);
        writer.write(*picture);
    }
}

}  // namespace

WindowRecorder::WindowRecorder() : pictures_(kPicturesQueued) {}

WindowRecorder::~WindowRecorder() { close(); }

bool WindowRecorder::open(const std::string& path, cv::Size size, double fps) {
    const bool avi = path.size() >= 4 && path.compare(path.size() - 4, 4, ".avi") == 0;
    const int codec = avi ? media::VideoWriter::fourcc('M', 'J', 'P', 'G')
                          : media::VideoWriter::fourcc('m', 'p', '4', 'v');
    size_ = size;
    try {
        writer_.open(path, cv::CAP_FFMPEG, codec, fps, size);
    } catch (const cv::Exception&) {
        return false;
    }
    if (!writer_.isOpened()) return false;
    writing_ = std::thread(writeAll, std::ref(pictures_), size_, std::ref(writer_));
    return true;
}

void WindowRecorder::recordWindow(cv::Size window) {
    pictures_.push(readWindow(window));
    ++recorded_;
}

void WindowRecorder::close() {
    pictures_.close();
    if (writing_.joinable()) writing_.join();
    writer_.release();
}
