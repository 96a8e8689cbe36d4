#include "visible_edges_quad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/imgproc.hpp>

#include "polygon_approximation.h"

namespace arv::detail {

namespace {

// The outline is cut into straight runs by a polygon this close to it (a share of its length,
// a pixel at least).
constexpr double kRunAccuracy = 0.02;
// Runs this close in direction (radians) and position (pixels, or a share of the outline's
// length) lie on one line: parts of one side, cut apart by whatever bites into it.
constexpr double kSameLineAngle = 0.14;
constexpr double kSameLineDistance = 2.0;
// Only the longest runs can be sides.
constexpr size_t kMaxRuns = 8;
// Neighbouring sides must meet at a clear angle (sine), the runs must cover this share of the
// quadrilateral's outline, the region this share of its area, and its sides be at least this
// long against the longest.
constexpr double kMinCornerSine = 0.3;
constexpr double kMinCoverage = 0.45;
constexpr double kMinFilledShare = 0.5;
constexpr double kMinSideRatio = 0.1;

// A straight part of the outline: the line it lies on (a point and a unit direction), how far
// along the line it reaches each way from that point, how much outline it holds, and whether
// it runs along the frame's edge (where the square may go on beyond the frame, or end).
struct Run {
    cv::Point2d point, direction;
    double from = 0, to = 0, length = 0;
    bool alongFrame = false;
    cv::Point2d middle() const { return point + direction * (0.5 * (from + to)); }
};

}  // namespace

bool alongFrameEdge(cv::Point a, cv::Point b, cv::Size frame) {
    const auto same = [](int u, int v, int edge) {
        return std::abs(u - edge) <= 2 && std::abs(v - edge) <= 2;
    };
    return same(a.x, b.x, 0) || same(a.y, b.y, 0) || same(a.x, b.x, frame.width - 1) ||
           same(a.y, b.y, frame.height - 1);
}

namespace {

double distanceToLine(const Run& line, cv::Point2d p) {
    const cv::Point2d d = p - line.point;
    return std::abs(d.x * line.direction.y - d.y * line.direction.x);
}

// The polygon's edges as runs, and the runs that lie on one line joined.
std::vector<Run> straightRuns(const std::vector<cv::Point>& outline, cv::Size frame) {
    const double perimeter = cv::arcLength(outline, true);
    std::vector<cv::Point> polygon;
    approximatePolygon(outline, std::max(1.0, kRunAccuracy * perimeter), polygon);
    std::vector<Run> runs;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const cv::Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const double length = cv::norm(b - a);
        if (length < 2.0) continue;
        const bool alongFrame = alongFrameEdge(a, b, frame);
        const cv::Point2d direction = cv::Point2d(b - a) / length;
        // Joined to a run already on the same line, or a run of its own.
        const auto sameLine = [&](const Run& run) {
            return run.alongFrame == alongFrame &&
                   std::abs(direction.cross(run.direction)) < kSameLineAngle &&
                   direction.dot(run.direction) > 0 && distanceToLine(run, a) < kSameLineDistance &&
                   distanceToLine(run, b) < kSameLineDistance;
        };
        const auto line = std::find_if(runs.begin(), runs.end(), sameLine);
        if (line == runs.end()) {
            runs.push_back({cv::Point2d(a), direction, 0.0, length, length, alongFrame});
            continue;
        }
        const double u = (cv::Point2d(a) - line->point).dot(line->direction);
        const double v = (cv::Point2d(b) - line->point).dot(line->direction);
        line->from = std::min({line->from, u, v});
        line->to = std::max({line->to, u, v});
        line->length += length;
    }
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.length > b.length; });
    if (runs.size() > kMaxRuns) runs.resize(kMaxRuns);
    return runs;
}

// The area a polygon of pixels encloses and its centroid, as cv::moments gives them (m00, and
// m10 / m00, m01 / m00): its sums are of integers, exact in any order, and only they are needed.
bool areaAndCentroid(const std::vector<cv::Point>& polygon, double& area, cv::Point2d& centroid) {
    int64_t a00 = 0, a10 = 0, a01 = 0;
    cv::Point previous = polygon.back();
    for (const cv::Point& p : polygon) {
        const int64_t cross = int64_t{previous.x} * p.y - int64_t{p.x} * previous.y;
        a00 += cross;
        a10 += cross * (previous.x + p.x);
        a01 += cross * (previous.y + p.y);
        previous = p;
    }
    if (a00 == 0) return false;
    const double half = a00 > 0 ? 0.5 : -0.5;
    const double sixth =
        a00 > 0 ? 0.16666666666666666666666666666667 : -0.16666666666666666666666666666667;
    area = static_cast<double>(a00) * half;
    centroid = {static_cast<double>(a10) * sixth / area, static_cast<double>(a01) * sixth / area};
    return true;
}

bool crossing(const Run& a, const Run& b, cv::Point2f& p) {
    const double sine = a.direction.cross(b.direction);
    if (std::abs(sine) < kMinCornerSine) return false;
    const double t = (b.point - a.point).cross(b.direction) / sine;
    p = cv::Point2f(a.point + a.direction * t);
    return true;
}

// How well four runs, in clockwise order around the region, make its square, whose corners (the
// crossings of neighbouring runs) quad holds: the share of the quadrilateral's outline they
// cover (a run along the frame's edge covers none: it may be the frame's rather than the
// square's), or 0 when they make no square that holds them.
double squareFit(const Run* sides[4], double regionArea, const Quad& quad) {
    double covered = 0.0, perimeter = 0.0, shortest = 1e30, longest = 0.0;
    for (int k = 0; k < 4; ++k) {
        const cv::Point2d a(quad[k]), b(quad[(k + 1) % 4]), c(quad[(k + 2) % 4]);
        if ((b - a).cross(c - b) <= 0) return 0.0;  // not convex and clockwise
        const double side = cv::norm(b - a);
        // The run must lie within its side, from corner to corner.
        const double start = (a - sides[k]->point).dot(sides[k]->direction);
        const double end = (b - sides[k]->point).dot(sides[k]->direction);
        const double slack = 0.1 * side + 1.0;
        if (sides[k]->from < std::min(start, end) - slack ||
            sides[k]->to > std::max(start, end) + slack)
            return 0.0;
        if (!sides[k]->alongFrame) covered += std::min(sides[k]->length, side);
        perimeter += side;
        shortest = std::min(shortest, side), longest = std::max(longest, side);
    }
    if (shortest < kMinSideRatio * longest || regionArea < kMinFilledShare * cv::contourArea(quad))
        return 0.0;
    return covered / perimeter;
}

}  // namespace

bool quadFromVisibleEdges(const std::vector<cv::Point>& outline, cv::Size frameSize, Quad& quad) {
    std::vector<Run> runs = straightRuns(outline, frameSize);
    if (runs.size() < 4) return false;
    double area;
    cv::Point2d centre;
    if (!areaAndCentroid(outline, area, centre)) return false;
    // In clockwise order around the region (the angle grows clockwise on screen), so that any
    // four of them, taken in order, go round it.
    std::vector<std::pair<double, const Run*>> byAngle;
    for (const Run& run : runs) {
        const cv::Point2d d = run.middle() - centre;
        byAngle.emplace_back(std::atan2(d.y, d.x), &run);
    }
    std::sort(byAngle.begin(), byAngle.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each pair of runs meets in many of the fours: where, and whether at a clear angle, is
    // worked out once (first the run before, in that order).
    const size_t n = byAngle.size();
    bool meet[kMaxRuns][kMaxRuns];
    cv::Point2f corner[kMaxRuns][kMaxRuns];
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b)
            meet[a][b] = a != b && crossing(*byAngle[a].second, *byAngle[b].second, corner[a][b]);
    double best = kMinCoverage;
    bool found = false;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k)
                for (size_t l = k + 1; l < n; ++l) {
                    const size_t at[4] = {i, j, k, l};
                    const Run* sides[4];
                    Quad candidate;
                    int alongFrame = 0, corners = 0;
                    for (int s = 0; s < 4; ++s) {
                        sides[s] = byAngle[at[s]].second;
                        alongFrame += sides[s]->alongFrame;
                    }
                    if (alongFrame > 1) continue;
                    for (; corners < 4; ++corners) {
                        const size_t before = at[(corners + 3) % 4], after = at[corners];
                        if (!meet[before][after]) break;
                        candidate[corners] = corner[before][after];
                    }
                    if (corners < 4) continue;
                    const double fit = squareFit(sides, area, candidate);
                    if (fit > best) best = fit, quad = candidate, found = true;
                }
    return found;
}

}  // namespace arv::detail
