// Straightening a lens's frames: the mesh they are drawn on shows each pixel of the straightened
// frame the ray its pinhole camera gives it, and the whole of the lens's frame stays in view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/calib3d.hpp>
#include <vector>

#include "lens_undistortion.h"

using namespace arv;
using namespace arv::detail;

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
    {"mild barrel", {640, 0, 319.5, 0, 640, 179.5, 0, 0, 1}, {-0.15, 0, 0, 0, 0}},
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

// Where each pixel of the straightened view comes from in the lens's frame, as OpenCV's own
// float maps have it.
cv::Mat exactSources(const CameraModel& lens, const CameraModel& view) {
    cv::Mat sources, unused;
    cv::initUndistortRectifyMap(lens.cameraMatrix, lens.distortion, cv::noArray(),
                                view.cameraMatrix, lens.imageSize, CV_32FC2, sources, unused);
    return sources;
}

// Where each pixel centre of the straightened frame comes from by the mesh, as GL draws it: the
// nodes' sources blended linearly over the triangle the centre lies in. NaN where no triangle
// covers the centre.
cv::Mat meshSources(const StraighteningMesh& mesh) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    cv::Mat sources(mesh.view.imageSize, CV_32FC2, cv::Scalar(nan, nan));
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const unsigned* corner = &mesh.triangles[t];
        const cv::Point2d a = mesh.nodes[corner[0]], b = mesh.nodes[corner[1]],
                          c = mesh.nodes[corner[2]];
        const double area = (b - a).cross(c - a);
        // The pixel centres within the triangle's bounds.
        const cv::Rect box = cv::Rect(cv::Point(std::ceil(std::min({a.x, b.x, c.x})),
                                                std::ceil(std::min({a.y, b.y, c.y}))),
                                      cv::Point(std::floor(std::max({a.x, b.x, c.x})) + 1,
                                                std::floor(std::max({a.y, b.y, c.y})) + 1)) &
                             cv::Rect({0, 0}, mesh.view.imageSize);
        for (int v = box.y; v < box.br().y; ++v) {
            for (int u = box.x; u < box.br().x; ++u) {
                const cv::Point2d p(u, v);
                const double wa = (b - p).cross(c - p) / area, wb = (c - p).cross(a - p) / area,
                             wc = 1.0 - wa - wb;
                if (std::min({wa, wb, wc}) < -1e-9) continue;
                const cv::Point2d source = wa * cv::Point2d(mesh.sources[corner[0]]) +
                                           wb * cv::Point2d(mesh.sources[corner[1]]) +
                                           wc * cv::Point2d(mesh.sources[corner[2]]);
                sources.at<cv::Vec2f>(v, u) = cv::Vec2f(source.x, source.y);
            }
        }
    }
    return sources;
}

}  // namespace

TEST(LensUndistortion, TheMeshStaysWithinATenthOfAPixelOfTheLensMapping) {
    for (const Lens& lens : kLenses) {
        SCOPED_TRACE(lens.name);
        const CameraModel bent = camera(lens);
        const StraighteningMesh mesh = straighteningMesh(bent);
        const cv::Matx33d& K = mesh.view.cameraMatrix;
        EXPECT_EQ(K, straightenedCamera(bent).cameraMatrix);
        // Pixels stay square to the lens's own, about the same principal point.
        EXPECT_NEAR(K(0, 0) / K(1, 1), lens.cameraMatrix(0, 0) / lens.cameraMatrix(1, 1), 1e-12);
        EXPECT_EQ(K(0, 2), lens.cameraMatrix(0, 2));
        EXPECT_EQ(K(1, 2), lens.cameraMatrix(1, 2));
        // The outer nodes lie on the frame's edges.
        EXPECT_EQ(mesh.nodes.front(), cv::Point2f(-0.5f, -0.5f));
        EXPECT_EQ(mesh.nodes.back(), cv::Point2f(639.5f, 359.5f));

        const cv::Mat exact = exactSources(bent, mesh.view), drawn = meshSources(mesh);
        double worst = 0;
        int shown = 0;
        for (int v = 0; v < exact.rows; ++v) {
            for (int u = 0; u < exact.cols; ++u) {
                const cv::Vec2f truth = exact.at<cv::Vec2f>(v, u), seen = drawn.at<cv::Vec2f>(v, u);
                ASSERT_FALSE(std::isnan(seen[0])) << "no triangle over " << u << "," << v;
                // Beyond a pixel outside the lens's frame, the view shows black anyway.
                if (!cv::Rect2f(-1, -1, 642, 362).contains({truth[0], truth[1]})) continue;
                worst = std::max(worst, cv::norm(truth - seen));
                ++shown;
            }
        }
        EXPECT_LE(worst, 0.1);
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
