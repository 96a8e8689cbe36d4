#include "lens_undistortion.h"

#include <algorithm>
#include <limits>
#include <opencv2/calib3d.hpp>
#include <vector>

namespace arv::detail {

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

// The side of the straightening mesh's cells, in pixels: the lens's mapping taken as linear
// over each triangle stays within 0.1 pixel of it at a webcam's field for k1 from -0.4 to 0.3
// (0.07 at -0.4, test_lens_undistortion; twice the side would be four times as far off), while
// the mesh of a 640x360 frame is some 7000 triangles, nothing to a GPU.
constexpr int kCellPixels = 8;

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

StraighteningMesh straighteningMesh(const CameraModel& camera) {
    StraighteningMesh mesh;
    mesh.view = straightenedCamera(camera);
    const cv::Size size = camera.imageSize;
    const cv::Size cells((size.width + kCellPixels - 1) / kCellPixels,
                         (size.height + kCellPixels - 1) / kCellPixels);
    const cv::Matx33d toRay = mesh.view.cameraMatrix.inv();
    std::vector<cv::Point3d> rays;
    for (int row = 0; row <= cells.height; ++row) {
        for (int col = 0; col <= cells.width; ++col) {
            const cv::Point2f node(static_cast<float>(size.width) * col / cells.width - 0.5f,
                                   static_cast<float>(size.height) * row / cells.height - 0.5f);
            mesh.nodes.push_back(node);
            rays.push_back(toRay * cv::Point3d(node.x, node.y, 1.0));
        }
    }
    const cv::Vec3d noTurn(0, 0, 0), noShift(0, 0, 0);
    std::vector<cv::Point2d> sources;
    cv::projectPoints(rays, noTurn, noShift, camera.cameraMatrix, camera.distortion, sources);
    mesh.sources.assign(sources.begin(), sources.end());
    const unsigned across = cells.width + 1;
    for (int row = 0; row < cells.height; ++row) {
        for (int col = 0; col < cells.width; ++col) {
            const unsigned topLeft = row * across + col, bottomLeft = topLeft + across;
            mesh.triangles.insert(mesh.triangles.end(), {topLeft, topLeft + 1, bottomLeft,
                                                         topLeft + 1, bottomLeft + 1, bottomLeft});
        }
    }
    return mesh;
}

}  // namespace arv::detail
