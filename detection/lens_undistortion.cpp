#include "lens_undistortion.h"

#include <algorithm>
#include <limits>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

// Iterated past OpenCV's default five steps, which leave whole pixels near a strong lens's
// corners, until each ray reprojects onto its pixel.
const cv::TermCriteria kRayCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-9);

// Rays (normalised, z = 1) through the centres of the frame's border pixels.
std::vector<cv::Point2d> borderRays(const CameraModel& camera) {
    const cv::Size size = camera.imageSize;
    std::vector<cv::Point2d> pixels;
    for (int x = 0; x < size.width; ++x) {
        pixels.emplace_back(x, 0);
        pixels.emplace_back(x, size.height - 1);
    }
    for (int y = 1; y + 1 < size.height; ++y) {
        pixels.emplace_back(0, y);
        pixels.emplace_back(size.width - 1, y);
    }
    std::vector<cv::Point2d> rays;
    cv::undistortPoints(pixels, rays, camera.cameraMatrix, camera.distortion, cv::noArray(),
                        cv::noArray(), kRayCriteria);
    return rays;
}

// The largest factor s for which c + s * f * ray stays within [low, high].
double largestScale(double c, double f, double ray, double low, double high) {
    if (ray > 0) return (high - c) / (f * ray);
    if (ray < 0) return (low - c) / (f * ray);
    return std::numeric_limits<double>::infinity();
}

}  // namespace

bool hasLensDistortion(const CameraModel& camera) {
    return cv::countNonZero(camera.distortion) != 0;
}

CameraModel straightenedCamera(const CameraModel& camera) {
    const cv::Matx33d& K = camera.cameraMatrix;
    const cv::Size size = camera.imageSize;
    double scale = std::numeric_limits<double>::infinity();
    // The border pixels' centres within the view's: a lens without distortion is its own view.
    for (const cv::Point2d& ray : borderRays(camera)) {
        // The pinhole's x takes the skew of y along, as the lens's matrix does.
        const double x = K(0, 0) * ray.x + K(0, 1) * ray.y;
        scale = std::min({scale, largestScale(K(0, 2), 1.0, x, 0.0, size.width - 1.0),
                          largestScale(K(1, 2), K(1, 1), ray.y, 0.0, size.height - 1.0)});
    }
    CameraModel view;
    view.cameraMatrix = {
        K(0, 0) * scale, K(0, 1) * scale, K(0, 2), 0.0, K(1, 1) * scale, K(1, 2), 0.0, 0.0, 1.0};
    view.imageSize = size;
    return view;
}

LensUndistortion::LensUndistortion(const CameraModel& camera) : view_(straightenedCamera(camera)) {
    // Fixed-point maps: remap blends them about twice as fast as float ones, to 1/32 pixel.
    cv::initUndistortRectifyMap(camera.cameraMatrix, camera.distortion, cv::noArray(),
                                view_.cameraMatrix, camera.imageSize, CV_16SC2, mapXY_,
                                mapFraction_);
}

void LensUndistortion::straighten(const cv::Mat& frame, cv::Mat& straightened) const {
    CV_Assert(frame.size() == view_.imageSize);
    cv::remap(frame, straightened, mapXY_, mapFraction_, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
}
