#include "dark_quads.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "polygon_approximation.h"

namespace {

// How far the outline may stray from its polygon, as a fraction of the outline's length.
constexpr double kApproximationAccuracy = 0.05;
constexpr double kHullAccuracyFactor = 1.5;
// Leaves room for the specks and blurred corners that the hull fallback below deals with.
constexpr double kMaxOutlinePerBoxSide = 2.3;
// The shortest side against the longest: a square seen at 80 degrees is still above it.
constexpr float kMinSideRatio = 0.1f;
constexpr float kMinSidePixels = 3.0f;

float sideLength(const std::vector<cv::Point>& polygon, int k) {
    const cv::Point d = polygon[(k + 1) % 4] - polygon[k];
    return std::sqrt(static_cast<float>(d.dot(d)));
}

bool plausibleSides(const std::vector<cv::Point>& polygon) {
    float shortest = 1e30f, longest = 0.0f;
    for (int k = 0; k < 4; ++k) {
        shortest = std::min(shortest, sideLength(polygon, k));
        longest = std::max(longest, sideLength(polygon, k));
    }
    return shortest >= kMinSidePixels && shortest >= kMinSideRatio * longest;
}

// Clockwise as seen in the image: the cross product of the first two sides is positive.
Quad clockwiseQuad(const std::vector<cv::Point>& polygon) {
    const cv::Point a = polygon[1] - polygon[0], b = polygon[2] - polygon[0];
    Quad quad;
    for (int k = 0; k < 4; ++k) quad[k] = polygon[k];
    if (a.cross(b) < 0) std::swap(quad[1], quad[3]);
    return quad;
}

// A convex region's outline has at most two boundary pixels per pixel of its bounding box's
// half perimeter (all sides straight along the pixel grid); ragged regions, most of what a
// textured photo gives, have more and are dropped before any approximation.
bool compactOutline(const std::vector<cv::Point>& outline) {
    const cv::Rect box = cv::boundingRect(outline);
    return static_cast<double>(outline.size()) <= kMaxOutlinePerBoxSide * (box.width + box.height);
}

// The polygon of an outline, or, where a speck touching the square or a corner rounded by blur
// gives it an extra vertex, the polygon of its convex hull at a coarser accuracy.
bool outlineQuadrilateral(const std::vector<cv::Point>& outline, std::vector<cv::Point>& polygon) {
    const double epsilon = kApproximationAccuracy * static_cast<double>(outline.size());
    if (approximatesQuadrilateral(outline, epsilon, polygon)) return true;
    std::vector<cv::Point> hull;
    cv::convexHull(outline, hull);
    cv::approxPolyDP(hull, polygon, kHullAccuracyFactor * epsilon, true);
    return polygon.size() == 4;
}

}  // namespace

void findDarkQuads(const cv::Mat& dark, int minPoints, std::vector<Quad>& quads) {
    quads.clear();
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(dark, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
    std::vector<cv::Point> polygon;
    for (size_t i = 0; i < contours.size(); ++i) {
        const bool outerBoundary = hierarchy[i][3] < 0;
        if (!outerBoundary || static_cast<int>(contours[i].size()) < minPoints) continue;
        if (!compactOutline(contours[i])) continue;
        if (!outlineQuadrilateral(contours[i], polygon)) continue;
        if (!cv::isContourConvex(polygon) || !plausibleSides(polygon)) continue;
        quads.push_back(clockwiseQuad(polygon));
    }
}
