#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "media_plugin.h"

// Pictures and videos read and written through the media plugins (media_plugin.h), loaded from
// beside the program on first use: a program that reads no file does not load OpenCV's codecs
// and video libraries at all, and one that reads only pictures not its video libraries. Each name
// here does what OpenCV's of the same name does, and takes OpenCV's constants (cv::IMREAD_ flags,
// cv::CAP_ APIs and properties). A plugin that cannot be loaded ends the program with status 1 and
// one line on standard error, "PROGRAM: cannot load the image and video library: " and why.
namespace media {

bool haveImageReader(const std::string& path);
cv::Mat imread(const std::string& path, int flags);
bool imwrite(const std::string& path, const cv::Mat& image);
bool imencode(const std::string& extension, const cv::Mat& image, std::vector<uchar>& bytes);

// A video file or a camera: closed until opened, then read frame by frame. The calls of a
// closed one do nothing and say so (false, or 0 for a property).
class VideoCapture {
  public:
    VideoCapture() = default;
    explicit VideoCapture(const std::string& path, int api = cv::CAP_ANY);
    explicit VideoCapture(int camera);
    // Each closes what was open first.
    void open(const std::string& path, int api = cv::CAP_ANY);
    void open(int camera);
    bool isOpened() const { return reading_ && reading_->isOpened(); }
    bool read(cv::Mat& frame) { return reading_ && reading_->read(frame); }
    bool grab() { return reading_ && reading_->grab(); }
    bool retrieve(cv::Mat& frame) { return reading_ && reading_->retrieve(frame); }
    double get(int property) const { return reading_ ? reading_->get(property) : 0.0; }
    bool set(int property, double value) { return reading_ && reading_->set(property, value); }

  private:
    std::unique_ptr<VideoReading> reading_;
};

// A video file being written.
class VideoWriter {
  public:
    // Four characters in one int, the first in the lowest byte.
    static constexpr int fourcc(char c1, char c2, char c3, char c4) {
        return (c1 & 255) + ((c2 & 255) << 8) + ((c3 & 255) << 16) + ((c4 & 255) << 24);
    }
    // Throws cv::Exception for some arguments it cannot take, as OpenCV's does.
    void open(const std::string& path, int api, int fourcc, double fps, cv::Size size);
    bool isOpened() const { return writing_ && writing_->isOpened(); }
    void write(const cv::Mat& frame) {
        if (writing_) writing_->write(frame);
    }
    // Finishes the file.
    void release() { writing_.reset(); }

  private:
    std::unique_ptr<VideoWriting> writing_;
};

}  // namespace media
