#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// What the media plugins do for the programs: OpenCV's image and video file calls that they
// use, behind interfaces of the project's own. OpenCV's image codecs pull in more than a
// hundred shared libraries (GDAL among them) and its video reading a hundred more (FFmpeg,
// GStreamer), whose loading took most of a program's start-up. So there are two plugins: the
// image one is loaded once a program reads or writes a picture, the video one only once it
// opens a video or a camera, so that a scan of pictures never loads the video libraries. Both
// sides are built together, from the same OpenCV.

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

// cv::haveImageReader, cv::imread, cv::imwrite and cv::imencode, each as OpenCV does it,
// exceptions included.
class ImagePlugin {
  public:
    virtual ~ImagePlugin() = default;
    virtual bool haveImageReader(const std::string& path) const = 0;
    virtual cv::Mat readImage(const std::string& path, int flags) const = 0;
    virtual bool writeImage(const std::string& path, const cv::Mat& image) const = 0;
    virtual bool encodeImage(const std::string& extension, const cv::Mat& image,
                             std::vector<uchar>& bytes) const = 0;
};

// The opening of cv::VideoCapture and cv::VideoWriter, as OpenCV does it, exceptions included.
class VideoPlugin {
  public:
    virtual ~VideoPlugin() = default;
    virtual std::unique_ptr<VideoReading> openVideo(const std::string& path, int api) const = 0;
    virtual std::unique_ptr<VideoReading> openCamera(int index) const = 0;
    virtual std::unique_ptr<VideoWriting> createVideo(const std::string& path, int api, int fourcc,
                                                      double fps, cv::Size size) const = 0;
};

}  // namespace media

// Each plugin's one exported function; the version in its name changes with the interface, so
// that a plugin left from another build is refused by name rather than called wrongly.
#define AR_IMAGE_PLUGIN_ENTRY "arviewerImagePlugin1"
extern "C" const media::ImagePlugin* arviewerImagePlugin1();
#define AR_VIDEO_PLUGIN_ENTRY "arviewerVideoPlugin1"
extern "C" const media::VideoPlugin* arviewerVideoPlugin1();
