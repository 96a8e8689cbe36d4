#include "lens_distortion.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

using namespace arv;

namespace {

// Beyond the pinhole frame on every side; ample for mild distortion.
constexpr int kCanvasMargin = 96;

}  // namespace

LensDistortion::LensDistortion(const CameraModel& camera)
    : canvasSize_(camera.imageSize + cv::Size(2 * kCanvasMargin, 2 * kCanvasMargin)),
      canvasCamera_(camera.cameraMatrix) {
    canvasCamera_(0, 2) += kCanvasMargin;
    canvasCamera_(1, 2) += kCanvasMargin;
    const cv::Size size = camera.imageSize;
    std::vector<cv::Point2d> pixels;
    pixels.reserve(size.area());
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) pixels.emplace_back(x, y);
    // Iterated past OpenCV's default five steps (which leave up to 1e-4 px for a mild lens)
    // until each ray reprojects onto its pixel, so that the lens is the model's exactly.
    std::vector<cv::Point2d> onCanvas;
    cv::undistortPoints(
        pixels, onCanvas, camera.cameraMatrix, camera.distortion, cv::noArray(), canvasCamera_,
        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-9));
    mapX_.create(size, CV_32F);
    mapY_.create(size, CV_32F);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const cv::Point2d& p = onCanvas[static_cast<size_t>(y) * size.width + x];
            mapX_.at<float>(y, x) = static_cast<float>(p.x);
            mapY_.at<float>(y, x) = static_cast<float>(p.y);
        }
    }
}

cv::Mat LensDistortion::distort(const cv::Mat& canvas) const {
    CV_Assert(canvas.size() == canvasSize_);
    // remap places each sample to 1/32 px, an error that averages out over a corner's window.
    cv::Mat frame;
    cv::remap(canvas, frame, mapX_, mapY_, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return frame;
}
