#include "square_view.h"

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

using namespace arv::detail;

namespace {

cv::Matx33d rotationAboutZ(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c, -s, 0, s, c, 0, 0, 0, 1};
}

cv::Matx33d rotationAboutX(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {1, 0, 0, 0, c, -s, 0, s, c};
}

// The rotation about the perpendicular of both unit vectors that turns from onto to
// (Rodrigues' formula).
cv::Matx33d turning(const cv::Vec3d& from, const cv::Vec3d& to) {
    const cv::Vec3d axis = from.cross(to);
    const double sine = cv::norm(axis), cosine = from.dot(to);
    if (sine == 0.0) return cv::Matx33d::eye();
    const cv::Vec3d k = axis / sine;
    const cv::Matx33d cross(0, -k[2], k[1], k[2], 0, -k[0], -k[1], k[0], 0);
    return cv::Matx33d::eye() + sine * cross + (1.0 - cosine) * cross * cross;
}

// The rotation that turns the camera's axis onto ray, so that an untilted square faces the
// camera squarely wherever it appears.
cv::Matx33d facing(const cv::Vec3d& ray) {
    return turning(cv::Vec3d(0, 0, 1), ray / cv::norm(ray));
}

cv::Vec3d rayThrough(const cv::Matx33d& camera, cv::Point2d p) {
    return {(p.x - camera(0, 2)) / camera(0, 0), (p.y - camera(1, 2)) / camera(1, 1), 1.0};
}

cv::Vec3d squareCorner(const SquarePose& pose, int k) {
    constexpr int kSigns[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    return pose.translation + pose.rotation * cv::Vec3d(0.5 * kSigns[k][0], 0.5 * kSigns[k][1], 0);
}

// The unit normal of the plane through the camera's centre and both points, on the side of
// toward.
cv::Vec3d planeNormal(const cv::Vec3d& a, const cv::Vec3d& b, const cv::Vec3d& toward) {
    const cv::Vec3d normal = a.cross(b) / cv::norm(a.cross(b));
    return normal.dot(toward) < 0.0 ? -normal : normal;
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
    MarkerQuad quad;
    for (int k = 0; k < 4; ++k) {
        const cv::Vec3d p = squareCorner(pose, k);
        quad[k] = cv::Point2f(static_cast<float>(camera(0, 0) * p[0] / p[2] + camera(0, 2)),
                              static_cast<float>(camera(1, 1) * p[1] / p[2] + camera(1, 2)));
    }
    return quad;
}

SeenSquare viewSquare(const cv::Matx33d& camera, const SquareView& view) {
    const cv::Vec3d ray = rayThrough(camera, view.centre);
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

SquarePose withEdgeOnLine(const cv::Matx33d& camera, const SquarePose& pose, int edge,
                          const ImageLine& line) {
    const cv::Vec3d a = squareCorner(pose, edge), b = squareCorner(pose, (edge + 1) % 4);
    const cv::Vec3d edgePlane = planeNormal(a, b, pose.translation);
    const cv::Vec3d linePlane =
        planeNormal(rayThrough(camera, line.from), rayThrough(camera, line.to),
                    rayThrough(camera, line.inside));
    const cv::Matx33d turn = turning(edgePlane, linePlane);
    return {turn * pose.rotation, turn * pose.translation};
}
