// Straightening a lens's frames: each pixel of the straightened frame shows the ray its pinhole
// camera gives it, and the whole of the lens's frame stays in view.
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/calib3d.hpp>
#include <vector>

#include "lens_undistortion.h"

namespace {

// Iterated until each ray reprojects onto its pixel.
const cv::TermCriteria kExactRays(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-9);

struct Lens {
    const char* name;
    cv::Matx33d cameraMatrix;
    std::vector<double> distortion;
};

// Barrel and pincushion, higher orders and tangential terms, an off-centre principal point
// and pixels taller than wide.
const Lens kLenses[] = {
    {"barrel", {640, 0, 319.5, 0, 640, 179.5, 0, 0, 1}, {-0.4, 0, 0, 0, 0}},
    {"pincushion", {640, 0, 319.5, 0, 640, 179.5, 0, 0, 1}, {0.3, 0, 0, 0, 0}},
    {"calibrated", {610, 0, 331.2, 0, 625, 171.8, 0, 0, 1}, {-0.28, 0.09, 0.002, -0.001, -0.01}},
};

CameraModel camera(const Lens& lens) {
    CameraModel c;
    c.cameraMatrix = lens.cameraMatrix;
    c.distortion = cv::Mat(lens.distortion, true).reshape(1, 1);
    c.imageSize = {640, 360};
    return c;
}

// Each pixel of the lens's frame holding its own ray (normalised x and y), to 1e-9.
cv::Mat rayImage(const CameraModel& lens) {
    std::vector<cv::Point2f> pixels;
    for (int y = 0; y < lens.imageSize.height; ++y)
        for (int x = 0; x < lens.imageSize.width; ++x) pixels.emplace_back(x, y);
    std::vector<cv::Point2f> rays;
    cv::undistortPoints(pixels, rays, lens.cameraMatrix, lens.distortion, cv::noArray(),
                        cv::noArray(), kExactRays);
    return cv::Mat(rays, true).reshape(2, lens.imageSize.height);
}

}  // namespace

TEST(LensUndistortion, EveryPixelShowsTheRayOfTheStraightenedCamera) {
    for (const Lens& lens : kLenses) {
        SCOPED_TRACE(lens.name);
        const CameraModel bent = camera(lens);
        const LensUndistortion undistortion(bent);
        const cv::Matx33d& K = undistortion.view().cameraMatrix;
        // Pixels stay square to the lens's own, about the same principal point.
        EXPECT_NEAR(K(0, 0) / K(1, 1), lens.cameraMatrix(0, 0) / lens.cameraMatrix(1, 1), 1e-12);
        EXPECT_EQ(K(0, 2), lens.cameraMatrix(0, 2));
        EXPECT_EQ(K(1, 2), lens.cameraMatrix(1, 2));

        cv::Mat rays, seen;
        undistortion.straighten(rayImage(bent), rays);
        undistortion.straighten(cv::Mat(bent.imageSize, CV_32F, cv::Scalar(1)), seen);
        double worst = 0;
        int shown = 0;
        for (int v = 0; v < rays.rows; ++v) {
            for (int u = 0; u < rays.cols; ++u) {
                if (seen.at<float>(v, u) < 0.999f) continue;  // beyond the lens's frame
                const cv::Vec2f ray = rays.at<cv::Vec2f>(v, u);
                const cv::Point2d at(K(0, 0) * ray[0] + K(0, 2), K(1, 1) * ray[1] + K(1, 2));
                worst = std::max(worst, cv::norm(at - cv::Point2d(u, v)));
                ++shown;
            }
        }
        EXPECT_LE(worst, 0.05);  // the maps' fixed point: 1/32 pixel
        EXPECT_GT(shown, bent.imageSize.area() / 2);
    }
}

TEST(LensUndistortion, TheWholeFrameStaysInViewAndFillsIt) {
    for (const Lens& lens : kLenses) {
        SCOPED_TRACE(lens.name);
        const CameraModel bent = camera(lens);
        const CameraModel view = straightenedCamera(bent);
        std::vector<cv::Point2f> border;
        for (int x = 0; x < 640; ++x)
            border.insert(border.end(), {cv::Point2f(x, 0), cv::Point2f(x, 359)});
        for (int y = 0; y < 360; ++y)
            border.insert(border.end(), {cv::Point2f(0, y), cv::Point2f(639, y)});
        std::vector<cv::Point2f> onView;
        cv::undistortPoints(border, onView, bent.cameraMatrix, bent.distortion, cv::noArray(),
                            view.cameraMatrix, kExactRays);
        cv::Mat xs, ys;
        cv::extractChannel(cv::Mat(onView), xs, 0);
        cv::extractChannel(cv::Mat(onView), ys, 1);
        double left, right, top, bottom;
        cv::minMaxLoc(xs, &left, &right);
        cv::minMaxLoc(ys, &top, &bottom);
        // Border pixels' centres within the view's, to float rounding...
        constexpr double kSlack = 1e-3;
        EXPECT_GE(left, -kSlack);
        EXPECT_GE(top, -kSlack);
        EXPECT_LE(right, 639 + kSlack);
        EXPECT_LE(bottom, 359 + kSlack);
        // ...and no larger view would do: the frame's outline touches an edge of the view.
        EXPECT_LE(std::min({left, top, 639 - right, 359 - bottom}), kSlack);
    }
    // A lens without distortion is its own straightened view.
    CameraModel pinhole = camera(kLenses[0]);
    pinhole.distortion.setTo(0);
    EXPECT_FALSE(hasLensDistortion(pinhole));
    EXPECT_EQ(straightenedCamera(pinhole).cameraMatrix, pinhole.cameraMatrix);
}
