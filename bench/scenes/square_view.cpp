#include "square_view.h"

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

cv::Matx33d rotationAboutZ(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c, -s, 0, s, c, 0, 0, 0, 1};
}

cv::Matx33d rotationAboutX(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {1, 0, 0, 0, c, -s, 0, s, c};
}

// The rotation about the perpendicular of both that turns the camera's axis onto ray, so that
// an untilted square faces the camera squarely wherever it appears (Rodrigues' formula).
cv::Matx33d facing(const cv::Vec3d& ray) {
    const cv::Vec3d unit = ray / cv::norm(ray);
    const cv::Vec3d axis = cv::Vec3d(0, 0, 1).cross(unit);
    const double sine = cv::norm(axis), cosine = unit[2];
    if (sine == 0.0) return cv::Matx33d::eye();
    const cv::Vec3d k = axis / sine;
    const cv::Matx33d cross(0, -k[2], k[1], k[2], 0, -k[0], -k[1], k[0], 0);
    return cv::Matx33d::eye() + sine * cross + (1.0 - cosine) * cross * cross;
}

// The views are built in the frame of a square lying upright in the image plane (y down, z
// away from the camera); the square's own frame has y up and z toward the camera.
const cv::Matx33d kUprightToOwn(1, 0, 0, 0, -1, 0, 0, 0, -1);

}  // namespace

cv::Matx33d normalLensCamera(cv::Size frameSize) {
    const double focal = frameSize.width;
    return {focal, 0, (frameSize.width - 1) / 2.0, 0, focal, (frameSize.height - 1) / 2.0, 0, 0, 1};
}

MarkerQuad projectSquare(const cv::Matx33d& camera, const SquarePose& pose) {
    constexpr int kSigns[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    MarkerQuad quad;
    for (int k = 0; k < 4; ++k) {
        const cv::Vec3d p =
            pose.translation + pose.rotation * cv::Vec3d(0.5 * kSigns[k][0], 0.5 * kSigns[k][1], 0);
        quad[k] = cv::Point2f(static_cast<float>(camera(0, 0) * p[0] / p[2] + camera(0, 2)),
                              static_cast<float>(camera(1, 1) * p[1] / p[2] + camera(1, 2)));
    }
    return quad;
}

SeenSquare viewSquare(const cv::Matx33d& camera, const SquareView& view) {
    const cv::Vec3d ray((view.centre.x - camera(0, 2)) / camera(0, 0),
                        (view.centre.y - camera(1, 2)) / camera(1, 1), 1.0);
    const cv::Matx33d upright = facing(ray) * rotationAboutZ(view.tiltAxis) *
                                rotationAboutX(view.tilt) * rotationAboutZ(-view.tiltAxis) *
                                rotationAboutZ(view.turn);
    // Along the ray through the centre the seen size goes nearly as one over the depth; a few
    // corrections bring the mean side to the one asked for.
    double depth = camera(0, 0) / view.side;
    SquarePose pose{upright * kUprightToOwn, depth * ray};
    MarkerQuad quad = projectSquare(camera, pose);
    for (int i = 0; i < 6; ++i) {
        depth *= meanSideLength(quad) / view.side;
        pose.translation = depth * ray;
        quad = projectSquare(camera, pose);
    }
    return {quad, pose};
}
