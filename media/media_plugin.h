#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// What the media plugin does for the programs: OpenCV's image and video file calls that they
// use, behind an interface of the project's own. OpenCV's image codecs and video reading pull
// in more than a hundred shared libraries (GDAL, FFmpeg, GStreamer), whose loading took most
// of a program's start-up; in the plugin they are loaded only once a program reads or writes
// a picture or a video. Both sides are built together, from the same OpenCV.

namespace media {

// A video or camera opened by the plugin: cv::VideoCapture's calls of the same names.
class VideoReading {
  public:
    virtual ~VideoReading() = default;
    virtual bool isOpened() const = 0;
    virtual bool read(cv::Mat& frame) = 0;
    virtual bool grab() = 0;
    virtual bool retrieve(cv::Mat& frame) = 0;
    virtual double get(int property) const = 0;
    virtual bool set(int property, double value) = 0;
};

// A video file being written: cv::VideoWriter's calls of the same names.
class VideoWriting {
  public:
    virtual ~VideoWriting() = default;
    virtual bool isOpened() const = 0;
    virtual void write(const cv::Mat& frame) = 0;
};

// cv::haveImageReader, cv::imread, cv::imwrite, cv::imencode and the opening of cv::VideoCapture
// and cv::VideoWriter, each as OpenCV does it, exceptions included.
class MediaPlugin {
  public:
    virtual ~MediaPlugin() = default;
    virtual bool haveImageReader(const std::string& path) const = 0;
    virtual cv::Mat readImage(const std::string& path, int flags) const = 0;
    virtual bool writeImage(const std::string& path, const cv::Mat& image) const = 0;
    virtual bool encodeImage(const std::string& extension, const cv::Mat& image,
                             std::vector<uchar>& bytes) const = 0;
    virtual std::unique_ptr<VideoReading> openVideo(const std::string& path, int api) const = 0;
    virtual std::unique_ptr<VideoReading> openCamera(int index) const = 0;
    virtual std::unique_ptr<VideoWriting> createVideo(const std::string& path, int api, int fourcc,
                                                      double fps, cv::Size size) const = 0;
};

}  // namespace media

// The plugin's one exported function; the version in its name changes with the interface, so
// that a plugin left from another build is refused by name rather than called wrongly.
#define AR_MEDIA_PLUGIN_ENTRY "arviewerMediaPlugin1"
extern "C" const media::MediaPlugin* arviewerMediaPlugin1();
