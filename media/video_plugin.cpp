// The video plugin (see media_plugin.h): OpenCV's video I/O, called as the programs called it
// before.
#include <opencv2/videoio.hpp>

#include "media_plugin.h"

namespace media {
namespace {

// The video that a program holds through VideoReading: destroying it closes the file or camera,
// since the capture is a member.
class CaptureReading : public VideoReading {
  public:
    // Source is std::string for openVideo and int for openCamera; both cv::VideoCapture
    // constructors take the API as second argument.
    template <typename Source>
    CaptureReading(const Source& source, int api) : capture_(source, api) {}
    bool isOpened() const override { return capture_.isOpened(); }
    bool read(cv::Mat& frame) override { return capture_.read(frame); }
    bool grab() override { return capture_.grab(); }
    bool retrieve(cv::Mat& frame) override { return capture_.retrieve(frame); }
    double get(int property) const override { return capture_.get(property); }
    bool set(int property, double value) override { return capture_.set(property, value); }

  private:
    cv::VideoCapture capture_;
};

// Frames go to the file in the order of the write calls; the file is complete only once this
// object is destroyed, as there is no separate closing call.
class WriterWriting : public VideoWriting {
  public:
    WriterWriting(const std::string& path, int api, int fourcc, double fps, cv::Size size)
        : writer_(path, api, fourcc, fps, size) {}
    bool isOpened() const override { return writer_.isOpened(); }
    void write(const cv::Mat& frame) override { writer_.write(frame); }

  private:
    cv::VideoWriter writer_;
};

class OpenCvVideo : public VideoPlugin {
  public:
    std::unique_ptr<VideoReading> openVideo(const std::string& path, int api) const override {
        // Returned even when OpenCV cannot open the path, so callers have to ask isOpened.
        return std::make_unique<CaptureReading>(path, api);
    }
    std::unique_ptr<VideoReading> openCamera(int index) const override {
        return std::make_unique<CaptureReading>(index, cv::CAP_ANY);
    }
    std::unique_ptr<VideoWriting> createVideo(const std::string& path, int api, int fourcc,
                                              double fps, cv::Size size) const override {
        return std::make_unique<WriterWriting>(path, api, fourcc, fps, size);
    }
};

}  // namespace
}  // namespace media

extern "C" const media::VideoPlugin* arviewerVideoPlugin1() {
    // Holds no state of its own: each opened video lives in the object handed out, so one const
    // instance serves every call.
    static const media::OpenCvVideo openCv;
    return &openCv;
}
