/*
 * Builds synthetic grey frames and the true geometry to judge detections by. A scene can start
 * from texturedBackground or clutter, take markers through pasteOnBorder at corners from
 * borderCorners or projectedMarkerCorners, and be softened by photograph. Random parts come from a
 * generator seeded by the caller, so a frame can be reproduced. The pose helpers make rotations
 * and measure how far an estimated one is off.
 */
#include "support/printed_scenes.h"

#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

using namespace arv;
using namespace arv::detail;

namespace {

constexpr int kPrintCellPixels = 40;
// The spread of a pixel's footprint, as a Gaussian, in pixels.
constexpr double kPixelFootprint = 0.4;

// Draws one random value per grid node and interpolates between nodes, so a coarse grid gives
// broad shading and a fine one small blotches. The generator is passed by reference, so each call
// advances it.
cv::Mat smoothNoise(cv::Size grid, double sigma, cv::Size size, cv::RNG& rng) {
    cv::Mat coarse(grid, CV_32FC1);
    rng.fill(coarse, cv::RNG::NORMAL, 0.0, sigma);
    cv::Mat field;
    cv::resize(coarse, field, size, 0, 0, cv::INTER_CUBIC);
    return field;
}

}  // namespace

cv::Mat printedMarker(int id) {
    cv::Mat printed;
    // Black 0 becomes 35 and white 255 becomes 190 + 35 = 225.
    drawMarkerImage(id, kPrintCellPixels).convertTo(printed, CV_8UC1, 190.0 / 255.0, 35.0);
    return printed;
}

cv::Mat texturedBackground(uint64_t seed, double level, cv::Size size) {
    cv::RNG rng(seed);
    const cv::Mat texture = smoothNoise({4, 3}, 20.0, size, rng) +
                            smoothNoise({40, 24}, 8.0, size, rng) +
                            smoothNoise({160, 90}, 4.0, size, rng);
    cv::Mat background;
    texture.convertTo(background, CV_8UC1, 1.0, level);
    return background;
}

cv::Mat clutter(uint64_t seed) {
    cv::Mat frame = texturedBackground(seed);
    cv::RNG rng(seed);
    // A cell is about 106.7 by 120 pixels and the largest box has a diagonal of 75 * 1.414 =
    // 106.1, so a box fits its cell at any turn.
    const cv::Size2f cell(kSceneSize.width / 6.0f, kSceneSize.height / 3.0f);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 6; ++col) {
            const cv::Point2f centre((col + 0.5f) * cell.width, (row + 0.5f) * cell.height);
            const float turn = rng.uniform(0.0f, 90.0f);
            float side = rng.uniform(40.0f, 75.0f);
            // The upper bound of uniform is excluded, so this gives one or two boxes, the second
            // with half the side.
            for (int nested = rng.uniform(1, 3); nested > 0; --nested, side /= 2.0f) {
                cv::Point2f corners[4];
                cv::RotatedRect(centre, cv::Size2f(side, side), turn).points(corners);
                const std::vector<cv::Point> polygon(corners, corners + 4);
                // nested drops by one for the inner box, which therefore gets the opposite shade
                // of the box around it.
                const bool dark = (row + col + nested) % 2 == 0;
                const int shade = dark ? rng.uniform(20, 80) : rng.uniform(180, 236);
                cv::fillConvexPoly(frame, polygon, cv::Scalar(shade), cv::LINE_AA);
            }
        }
    }
    return frame;
}

cv::Mat photograph(cv::Mat frame, double blurSigma) {
    cv::GaussianBlur(frame, frame, cv::Size(), blurSigma);
    return frame;
}

MarkerQuad borderCorners(cv::Point2f centre, float side, float turnDegrees, float topScale) {
    const float h = side / 2.0f;
    const MarkerQuad square = {{{-h * topScale, -h}, {h * topScale, -h}, {h, h}, {-h, h}}};
    const float turn = turnDegrees * static_cast<float>(CV_PI) / 180.0f;
    const float c = std::cos(turn), s = std::sin(turn);
    MarkerQuad corners;
    for (int k = 0; k < 4; ++k) {
        const cv::Point2f p = square[k];
        // As y points down in the image, this turns clockwise on screen: at 90 degrees the corner
        // (-h, -h) moves to (h, -h).
        corners[k] = centre + cv::Point2f(c * p.x - s * p.y, s * p.x + c * p.y);
    }
    return corners;
}

void pasteOnBorder(cv::Mat& frame, const cv::Mat& printed, const MarkerQuad& border) {
    const MarkerQuad edge = printedEdgeAroundBorder(border);
    // A camera pixel takes in all the print it sees, so an edge between two pixels gives a
    // grey between ink and paper; the warp samples single points, so the print is first
    // smoothed over the patch that one frame pixel covers.
    const double shrink = printed.cols / meanSideLength(edge);
    cv::Mat smoothed = printed;
    if (shrink > 1.0) cv::GaussianBlur(printed, smoothed, cv::Size(), kPixelFootprint * shrink);
    pasteMarker(frame, smoothed, edge);
}

MarkerQuad projectedMarkerCorners(const cv::Matx33d& R, const cv::Vec3d& t, double side,
                                  const CameraModel& camera) {
    const double h = side / 2.0;
    const std::vector<cv::Point3d> corners{{-h, h, 0}, {h, h, 0}, {h, -h, 0}, {-h, -h, 0}};
    std::vector<cv::Point2d> image;
    cv::Vec3d rvec;
    cv::Rodrigues(R, rvec);
    cv::projectPoints(corners, rvec, t, camera.cameraMatrix, camera.distortion, image);
    return {cv::Point2f(image[0]), cv::Point2f(image[1]), cv::Point2f(image[2]),
            cv::Point2f(image[3])};
}

cv::Matx33d rotation(const cv::Vec3d& axis, double degrees) {
    cv::Matx33d R;
    // Rodrigues takes the angle in radians from the vector's length, so the axis is brought to
    // length 1 first.
    cv::Rodrigues(cv::normalize(axis) * (degrees * CV_PI / 180.0), R);
    return R;
}

cv::Matx33d tiltedFacingCamera(double degrees) {
    // The left matrix is a half turn about x: it points the marker's z back at the camera and its
    // y up in the image, where camera y runs down. The tilt stands on the right, so it acts first,
    // about an axis in the marker's own frame.
    return cv::Matx33d(1, 0, 0, 0, -1, 0, 0, 0, -1) * rotation({1, 1, 0}, degrees);
}

double degreesFrom(const cv::Vec3d& rvec, const cv::Matx33d& truth) {
    cv::Matx33d R;
    cv::Rodrigues(rvec, R);
    cv::Vec3d between;
    // This product is the rotation left over between the two poses; the length of its Rodrigues
    // vector is the angle, 0 when they agree and at most 180 degrees.
    cv::Rodrigues(R.t() * truth, between);
    return cv::norm(between) * 180.0 / CV_PI;
}

CameraModel pinholeCamera(double fx, double fy, double cx, double cy, cv::Size imageSize) {
    CameraModel camera;
    camera.cameraMatrix = {fx, 0, cx, 0, fy, cy, 0, 0, 1};
    camera.imageSize = imageSize;
    return camera;
}
