#include "edge_refinement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bilinear_sample.h"

namespace {

// Profiles are sampled every half pixel, or coarser so that no profile has more samples.
constexpr float kProfileStep = 0.5f;
constexpr int kMaxProfileSamples = 33;
// Profiles stay clear of the corners, where the two edges blur into each other.
constexpr float kCornerClearance = 0.12f;
constexpr int kMaxProfilesPerSide = 40;
// A profile counts only with a clear step: at least this many grey levels per pixel.
constexpr float kMinStepPerPixel = 4.0f;
// Points farther than this from the first fitted line (pixels) are dropped before the refit.
constexpr float kOutlierDistance = 0.75f;

struct EdgePoint {
    cv::Point2f position;
    float weight;
};

// A line as a point on it and a unit direction.
struct Line {
    cv::Point2f point, direction;
};

// The step from dark to light along the profile from p - reach·n to p + reach·n, where n
// points from the dark side to the light side: around the steepest rise, the place where the
// profile crosses halfway between the darkest grey before it and the brightest after it. (The
// steepest rise alone would say little more than which pair of pixels the edge lies between.)
bool findStep(const cv::Mat& gray, cv::Point2f p, cv::Point2f n, float reach, EdgePoint& edge) {
    const float step = std::max(kProfileStep, 2.0f * reach / (kMaxProfileSamples - 1));
    const int count = std::min(kMaxProfileSamples, static_cast<int>(2.0f * reach / step) + 1);
    float profile[kMaxProfileSamples];
    if (count < 4) return false;
    for (int i = 0; i < count; ++i) {
        const cv::Point2f q = p + n * (-reach + i * step);
        if (!sampleBilinear(gray, q.x, q.y, profile[i])) return false;
    }
    int best = 0;
    float bestRise = 0.0f;
    for (int i = 0; i + 1 < count; ++i) {
        const float rise = profile[i + 1] - profile[i];
        if (rise > bestRise) bestRise = rise, best = i;
    }
    if (bestRise < kMinStepPerPixel * step) return false;
    const float dark = *std::min_element(profile, profile + best + 1);
    const float light = *std::max_element(profile + best + 1, profile + count);
    const float half = 0.5f * (dark + light);
    // The crossing nearest the steepest rise, within the run that rises through it.
    int below = best;
    while (below > 0 && profile[below] > half) --below;
    int above = best + 1;
    while (above + 1 < count && profile[above] < half) ++above;
    if (profile[below] > half || profile[above] < half) return false;
    int i = below;
    while (i + 1 < above && profile[i + 1] <= half) ++i;
    const float fraction = (half - profile[i]) / std::max(profile[i + 1] - profile[i], 1e-6f);
    const float u = -reach + (i + std::clamp(fraction, 0.0f, 1.0f)) * step;
    edge = {p + n * u, light - dark};
    return true;
}

// Weighted total least squares: the line through the weighted centroid along the main axis.
bool fitLine(const std::vector<EdgePoint>& points, Line& line) {
    double sw = 0, sx = 0, sy = 0;
    for (const EdgePoint& e : points)
        sw += e.weight, sx += e.weight * e.position.x, sy += e.weight * e.position.y;
    if (points.size() < 3 || sw <= 0) return false;
    const double mx = sx / sw, my = sy / sw;
    double cxx = 0, cxy = 0, cyy = 0;
    for (const EdgePoint& e : points) {
        const double dx = e.position.x - mx, dy = e.position.y - my;
        cxx += e.weight * dx * dx, cxy += e.weight * dx * dy, cyy += e.weight * dy * dy;
    }
    const double angle = 0.5 * std::atan2(2.0 * cxy, cxx - cyy);
    line = {cv::Point2f(static_cast<float>(mx), static_cast<float>(my)),
            cv::Point2f(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)))};
    return true;
}

float distanceToLine(const Line& line, cv::Point2f p) {
    const cv::Point2f d = p - line.point;
    return std::abs(d.x * line.direction.y - d.y * line.direction.x);
}

bool fitSide(const cv::Mat& gray, cv::Point2f from, cv::Point2f to, float reach, Line& line) {
    const cv::Point2f along = to - from;
    const float length = std::sqrt(along.dot(along));
    if (length < 1.0f) return false;
    // Clockwise corners with y down: the outside lies to the left of the direction of travel.
    const cv::Point2f outward(along.y / length, -along.x / length);
    const int profiles = std::clamp(static_cast<int>(length / 1.5f), 4, kMaxProfilesPerSide);
    std::vector<EdgePoint> points;
    for (int i = 0; i < profiles; ++i) {
        const float t = kCornerClearance + (1.0f - 2.0f * kCornerClearance) * i / (profiles - 1);
        EdgePoint edge;
        if (findStep(gray, from + along * t, outward, reach, edge)) points.push_back(edge);
    }
    if (static_cast<int>(points.size()) < profiles / 2 || !fitLine(points, line)) return false;
    const auto outlier = [&](const EdgePoint& e) {
        return distanceToLine(line, e.position) > kOutlierDistance;
    };
    points.erase(std::remove_if(points.begin(), points.end(), outlier), points.end());
    return static_cast<int>(points.size()) >= profiles / 2 && fitLine(points, line);
}

bool intersect(const Line& a, const Line& b, cv::Point2f& crossing) {
    const float denominator = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::abs(denominator) < 1e-3f) return false;
    const cv::Point2f d = b.point - a.point;
    const float t = (d.x * b.direction.y - d.y * b.direction.x) / denominator;
    crossing = a.point + a.direction * t;
    return true;
}

}  // namespace

bool refineQuadEdges(const cv::Mat& gray, float reach, Quad& quad) {
    Line sides[4];
    for (int k = 0; k < 4; ++k) {
        if (!fitSide(gray, quad[k], quad[(k + 1) % 4], reach, sides[k])) return false;
    }
    Quad refined;
    for (int k = 0; k < 4; ++k) {
        if (!intersect(sides[(k + 3) % 4], sides[k], refined[k])) return false;
    }
    quad = refined;
    return true;
}
