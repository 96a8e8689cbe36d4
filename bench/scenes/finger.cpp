/*
 * Lays a finger over a marker and paints it into a scene. The finger is a capsule, a segment from
 * base to tip with a radius, in coordinates where the marker's square has side 1, so the
 * homography to the scene gives it the marker's perspective. drawFinger chooses where it enters
 * and searches for the reach that hides the wanted share, measured by coveredShare on the
 * projected outline. paintFinger goes the other way, taking samples of scene pixels back to the
 * square.
 */
#include "finger.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

// Steps along each rounded end: 12 over a half circle is one point every 15 degrees.
constexpr int kArcPoints = 12;
// Samples along each side of a pixel, so 16 a pixel.
constexpr int kSupersampling = 4;
// The reach starts in an interval at most 1.72 sides long; 30 halvings bring it to about 2e-9.
constexpr int kReachSteps = 30;
// How far the base lies outside the square, past the print's margin, in sides of the square.
constexpr double kBaseOutside = 0.7;
constexpr double kMaxEdgeSlant = CV_PI / 6.0;
constexpr double kMaxCornerSlant = CV_PI / 9.0;
// Skin tones, BGR, from light to dark.
const cv::Vec3d kSkinTones[] = {
    {150, 180, 225}, {120, 160, 210}, {95, 135, 190}, {65, 100, 150}, {45, 70, 110}};

// Clockwise with y pointing down; corner k maps to border[k].
const MarkerQuad kUnitSquare = {{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}};

cv::Matx33d squareToScene(const MarkerQuad& border) {
    return cv::getPerspectiveTransform(kUnitSquare.data(), border.data());
}

cv::Point2d turned(cv::Point2d v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// Clamping t to the segment is what rounds the ends. The two ends must differ, as the squared
// length is divided by.
double distanceToSegment(cv::Point2d p, cv::Point2d a, cv::Point2d b) {
    const cv::Point2d ab = b - a;
    const double t = std::clamp((p - a).dot(ab) / ab.dot(ab), 0.0, 1.0);
    return cv::norm(p - (a + t * ab));
}

std::vector<cv::Point2f> convexPolygon(const std::vector<cv::Point2f>& points) {
    std::vector<cv::Point2f> hull;
    cv::convexHull(points, hull, false);
    return hull;
}

// Where the finger crosses the square's outline and which way it points, into the square.
struct Entry {
    cv::Point2d point;
    cv::Point2d inward;
};

Entry drawEntry(cv::RNG& rng, bool overCorner) {
    const int k = rng.uniform(0, 4);
    const cv::Point2d corner(kUnitSquare[k]), next(kUnitSquare[(k + 1) % 4]);
    if (overCorner) {
        // A corner lies sqrt(0.5) from the centre, so this is a unit vector.
        const cv::Point2d diagonal = (cv::Point2d(0.5, 0.5) - corner) / std::sqrt(0.5);
        const cv::Point2d across(-diagonal.y, diagonal.x);
        return {corner + rng.uniform(-0.05, 0.05) * across,
                turned(diagonal, rng.uniform(-kMaxCornerSlant, kMaxCornerSlant))};
    }
    const cv::Point2d along = next - corner;
    // The edge from (0, 0) to (1, 0) gives (0, 1), which points into the square.
    const cv::Point2d inward(-along.y, along.x);  // the square's inside, for clockwise corners
    return {corner + rng.uniform(0.25, 0.75) * along,
            turned(inward, rng.uniform(-kMaxEdgeSlant, kMaxEdgeSlant))};
}

}  // namespace

// Traces a half circle ahead of the tip and, by the minus sign, the opposite one behind the base.
// The points are added alternately from both ends, so the hull is needed to put them in order
// around the outline. Tip and base must not coincide, or the axis has no direction.
std::vector<cv::Point2f> fingerOutline(const Finger& finger, const MarkerQuad& border) {
    const cv::Point2d axis = (finger.tip - finger.base) / cv::norm(finger.tip - finger.base);
    std::vector<cv::Point2f> outline;
    for (int i = 0; i <= kArcPoints; ++i) {
        const double angle = CV_PI * (static_cast<double>(i) / kArcPoints - 0.5);
        outline.emplace_back(finger.tip + finger.radius * turned(axis, angle));
        outline.emplace_back(finger.base - finger.radius * turned(axis, angle));
    }
    cv::perspectiveTransform(outline, outline, squareToScene(border));
    return convexPolygon(outline);
}

// Both areas are taken in scene pixels after projection, so this is the share of the marker as
// seen, not of the printed square. The intersection needs convex polygons, which the hulls
// provide.
double coveredShare(const Finger& finger, const MarkerQuad& border) {
    const std::vector<cv::Point2f> square = convexPolygon({border.begin(), border.end()});
    cv::Mat shared;
    return cv::intersectConvexConvex(fingerOutline(finger, border), square, shared) /
           cv::contourArea(square);
}

Finger drawFinger(cv::RNG& rng, const MarkerQuad& border, bool overCorner, double covered) {
    const Entry entry = drawEntry(rng, overCorner);
    Finger finger;
    finger.radius = rng.uniform(0.15, 0.22);
    finger.base = entry.point - kBaseOutside * entry.inward;
    finger.tone = kSkinTones[rng.uniform(0, static_cast<int>(std::size(kSkinTones)))] *
                  rng.uniform(0.85, 1.1);
    // The share hidden grows with the reach: halve the interval until it is hit.
    double shortest = -finger.radius, longest = 1.5;
    // At the shortest reach the round end just touches the entry point, and the tip is still at
    // least 0.48 sides from the base, so the axis has a length. If even a reach of 1.5 hides less
    // than covered, the search ends close to 1.5.
    for (int step = 0; step < kReachSteps; ++step) {
        const double reach = (shortest + longest) / 2.0;
        finger.tip = entry.point + reach * entry.inward;
        (coveredShare(finger, border) < covered ? shortest : longest) = reach;
    }
    return finger;
}

void paintFinger(cv::Mat& scene, const Finger& finger, const MarkerQuad& border) {
    CV_Assert(scene.type() == CV_32FC3);
    // The outline's box grown by a pixel on every side for partly covered pixels, then cut to the
    // scene; a finger wholly outside leaves it empty and nothing is painted.
    const cv::Rect box =
        (cv::boundingRect(fingerOutline(finger, border)) + cv::Size(2, 2) - cv::Point(1, 1)) &
        cv::Rect({}, scene.size());
    const cv::Matx33d toSquare = squareToScene(border).inv();
    constexpr double kSample = 1.0 / kSupersampling;
    for (int y = box.y; y < box.br().y; ++y) {
        cv::Vec3f* pixel = scene.ptr<cv::Vec3f>(y);
        for (int x = box.x; x < box.br().x; ++x) {
            cv::Vec3d colour(0, 0, 0);
            double coverage = 0.0;
            for (int j = 0; j < kSupersampling; ++j) {
                for (int i = 0; i < kSupersampling; ++i) {
                    // Pixel centres lie at whole coordinates, so the samples sit at -0.375,
                    // -0.125, 0.125 and 0.375 from them.
                    const cv::Vec3d p = toSquare * cv::Vec3d(x + (i + 0.5) * kSample - 0.5,
                                                             y + (j + 0.5) * kSample - 0.5, 1.0);
                    // Distance from the finger's axis in radii, 0 on the axis and 1 at the edge,
                    // measured in the square's plane after the perspective division.
                    const double d =
                        distanceToSegment({p[0] / p[2], p[1] / p[2]}, finger.base, finger.tip) /
                        finger.radius;
                    if (d >= 1.0) continue;
                    // Rounded like a cylinder lit from the front.
                    colour += finger.tone * (0.6 + 0.4 * std::sqrt(1.0 - d * d));
                    coverage += 1.0;
                }
            }
            if (coverage == 0.0) continue;
            const double share = kSample * kSample;
            // colour is a sum over the covered samples alone, so it needs no further weight: with
            // 8 of 16 covered, the pixel keeps half its value and gains the sum over 16.
            for (int c = 0; c < 3; ++c) {
                pixel[x][c] =
                    static_cast<float>(pixel[x][c] * (1.0 - coverage * share) + colour[c] * share);
            }
        }
    }
}
