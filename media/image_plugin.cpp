// The image plugin (see media_plugin.h): OpenCV's image codecs, called as the programs called
// them before.
#include <opencv2/imgcodecs.hpp>

#include "media_plugin.h"

namespace media {
namespace {

class OpenCvImages : public ImagePlugin {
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
};

}  // namespace
}  // namespace media

extern "C" const media::ImagePlugin* arviewerImagePlugin1() {
    static const media::OpenCvImages openCv;
    return &openCv;
}
