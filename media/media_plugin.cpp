// The media plugin (see media_plugin.h): OpenCV's image codecs and video I/O, called as the
// programs called them before.
#include "media_plugin.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

namespace media {
namespace {

// Owns one cv::VideoCapture and passes each call straight on, so frames and properties behave as
// OpenCV's do.
class CaptureReading : public VideoReading {
  public:
    // A path or a camera index picks cv::VideoCapture's matching constructor at compile time, so
    // one class serves files and cameras.
    template <typename Source>
    CaptureReading(const Source& source, int api) : capture_(source, api) {}
    bool isOpened() const override { return capture_.isOpened(); }
    bool read(cv::Mat& frame) override { return capture_.read(frame); }
    // grab takes the next frame without decoding it and retrieve decodes the one last grabbed, so
    // grab must come first; read does both.
    bool grab() override { return capture_.grab(); }
    bool retrieve(cv::Mat& frame) override { return capture_.retrieve(frame); }
    double get(int property) const override { return capture_.get(property); }
    bool set(int property, double value) override { return capture_.set(property, value); }

  private:
    cv::VideoCapture capture_;
};

class WriterWriting : public VideoWriting {
  public:
    // The constructor opens the file, so a failed opening shows in isOpened, not as a null
    // pointer.
    WriterWriting(const std::string& path, int api, int fourcc, double fps, cv::Size size)
        : writer_(path, api, fourcc, fps, size) {}
    bool isOpened() const override { return writer_.isOpened(); }
    void write(const cv::Mat& frame) override { writer_.write(frame); }

  private:
    // Its destructor finishes the file, so destroying this object is what closes the video.
    cv::VideoWriter writer_;
};

class OpenCvMedia : public MediaPlugin {
  public:
    bool haveImageReader(const std::string& path) const override {
        return cv::haveImageReader(path);
    }
    cv::Mat readImage(const std::string& path, int flags) const override {
        return cv::imread(path, flags);
    }
    bool writeImage(const std::string& path, const cv::Mat& image) const override {
        return cv::imwrite(path, image);
    }
    bool encodeImage(const std::string& extension, const cv::Mat& image,
                     std::vector<uchar>& bytes) const override {
        return cv::imencode(extension, image, bytes);
    }
    std::unique_ptr<VideoReading> openVideo(const std::string& path, int api) const override {
        return std::make_unique<CaptureReading>(path, api);
    }
    std::unique_ptr<VideoReading> openCamera(int index) const override {
        // With CAP_ANY OpenCV chooses the camera backend itself.
        return std::make_unique<CaptureReading>(index, cv::CAP_ANY);
    }
    std::unique_ptr<VideoWriting> createVideo(const std::string& path, int api, int fourcc,
                                              double fps, cv::Size size) const override {
        return std::make_unique<WriterWriting>(path, api, fourcc, fps, size);
    }
};

}  // namespace
}  // namespace media

// C linkage keeps the name unmangled, so that a lookup by plain name finds it. The caller borrows
// the pointer and must not delete it: the object is a static, built on the first call.
extern "C" const media::MediaPlugin* arviewerMediaPlugin1() {
    static const media::OpenCvMedia openCv;
    return &openCv;
}
