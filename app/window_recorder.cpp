#include <GL/glew.h>

#include "window_recorder.h"

#include <opencv2/imgproc.hpp>

#include "window_pixels.h"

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
    return writer_.isOpened();
}

void WindowRecorder::recordWindow(cv::Size window) {
    cv::Mat picture = readWindow(window);
    if (picture.size() != size_) cv::resize(picture, picture, size_, 0, 0, cv::INTER_AREA);
    writer_.write(picture);
    ++recorded_;
}
