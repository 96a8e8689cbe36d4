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

// Camera x right, y down, looking along +z: a unit square at depth with the identity rotation
// appears upright, its corners clockwise on screen.
MarkerQuad project(cv::Size frameSize, const cv::Matx33d& rotation, const cv::Vec3d& centre) {
    const double focal = frameSize.width;
    const cv::Point2d principal((frameSize.width - 1) / 2.0, (frameSize.height - 1) / 2.0);
    constexpr int kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    MarkerQuad quad;
    for (int k = 0; k < 4; ++k) {
        const cv::Vec3d p =
            centre + rotation * cv::Vec3d(0.5 * kSigns[k][0], 0.5 * kSigns[k][1], 0);
        quad[k] = cv::Point2f(static_cast<float>(focal * p[0] / p[2] + principal.x),
                              static_cast<float>(focal * p[1] / p[2] + principal.y));
    }
    return quad;
}

}  // namespace

MarkerQuad viewSquare(cv::Size frameSize, const SquareView& view) {
    const double focal = frameSize.width;
    const cv::Vec3d ray((view.centre.x - (frameSize.width - 1) / 2.0) / focal,
                        (view.centre.y - (frameSize.height - 1) / 2.0) / focal, 1.0);
    const cv::Matx33d rotation = facing(ray) * rotationAboutZ(view.tiltAxis) *
                                 rotationAboutX(view.tilt) * rotationAboutZ(-view.tiltAxis) *
                                 rotationAboutZ(view.turn);
    // Along the ray through the centre the seen size goes nearly as one over the depth; a few
    // corrections bring the mean side to the one asked for.
    double depth = focal / view.side;
    MarkerQuad quad = project(frameSize, rotation, depth * ray);
    for (int i = 0; i < 6; ++i) {
        depth *= meanSideLength(quad) / view.side;
        quad = project(frameSize, rotation, depth * ray);
    }
    return quad;
}
