#include "edge_refinement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "bilinear_sample.h"
#include "blurred_step.h"
#include "marker_layout.h"
#include "median.h"

namespace arv::detail {

namespace {

// Profiles are sampled every half pixel, or coarser so that no profile has more samples.
constexpr float kProfileStep = 0.5f;
constexpr int kMaxProfileSamples = 33;
static_assert(kMaxProfileSamples <= kMaxLineSamples, "a profile is sampled in one go");
// Profiles stay clear of the corners, where the two edges blur into each other.
constexpr float kCornerClearance = 0.12f;
constexpr int kMaxProfilesPerSide = 40;
// A profile counts only with a clear step: at least this many grey levels per pixel.
constexpr float kMinStepPerPixel = 4.0f;
// Points farther than this from the fitted line (pixels) are dropped before the last refit.
constexpr float kOutlierDistance = 0.75f;
// A side must show at least this share of itself inside the frame to be measured.
constexpr float kMinSeenShare = 0.3f;
// A side this close to the frame's edge (pixels) along its whole length may lie on it.
constexpr float kFrameEdgeReach = 2.0f;
// Cells narrower than this (pixels) are so close to the blur's width that the cells beside an
// edge pull its half-rise: placeNarrowEdges fits them instead.
constexpr float kMaxNarrowCell = 6.0f;
constexpr float kMinNarrowDepthShare = 0.8f;

struct EdgePoint {
    cv::Point2f position;
    float weight;
    float light;  // the grey of the light side
};

// A line as a point on it and a unit direction.
struct Line {
    cv::Point2f point, direction;
};

// The step from dark to light along the profile from p - reach·n to p + reach·n, where n
// points from the dark side to the light side: around the steepest rise, the place where the
// profile crosses halfway between the darkest grey before it and the brightest after it. (The
// steepest rise alone would say little more than which pair of pixels the edge lies between.)
// A profile that the frame's edge cuts off may not reach the light side's grey: it takes the
// paper's, when known (NaN when not: such a profile is then no measure), and where it never
// comes halfway to it, the edge lies at the frame's boundary. With narrow (else null), the
// half-rise is only where the fit of the blurred cells starts. cutOff is set when the frame cuts
// the profile short.
bool findStep(const cv::Mat& gray, cv::Point2f p, cv::Point2f n, float reach, float paper,
              const BlurredCells* narrow, EdgePoint& edge, bool& cutOff) {
    const float step = std::max(kProfileStep, 2.0f * reach / (kMaxProfileSamples - 1));
    const int samples = std::min(kMaxProfileSamples, static_cast<int>(2.0f * reach / step) + 1);
    float profile[kMaxProfileSamples];
    // The profile starts inside the square; where the frame ends first, it ends there.
    const int count = sampleBilinearLine(gray, p, n, -reach, step, samples, profile);
    const bool cut = count < samples;
    cutOff = cutOff || cut;
    if (count < 4 || (cut && std::isnan(paper))) return false;
    int best = 0;
    float bestRise = 0.0f;
    for (int i = 0; i + 1 < count; ++i) {  // without branches, which the profiles defeat
        const float rise = profile[i + 1] - profile[i];
        const bool steeper = rise > bestRise;
        bestRise = steeper ? rise : bestRise;
        best = steeper ? i : best;
    }
    if (bestRise < kMinStepPerPixel * step) return false;
    const float dark = *std::min_element(profile, profile + best + 1);
    const float seen = *std::max_element(profile + best + 1, profile + count);
    const float light = cut ? std::max(seen, paper) : seen;
    const float half = 0.5f * (dark + light);
    // The crossing nearest the steepest rise, within the run that rises through it.
    int below = best;
    while (below > 0 && profile[below] > half) --below;
    int above = best + 1;
    while (above + 1 < count && profile[above] < half) ++above;
    if (profile[below] > half) return false;
    if (profile[above] < half) {
        if (!cut) return false;
        edge = {p + n * (-reach + (count - 0.5f) * step), light - dark, light};
        return true;
    }
    int i = below;
    while (i + 1 < above && profile[i + 1] <= half) ++i;
    const float fraction = (half - profile[i]) / std::max(profile[i + 1] - profile[i], 1e-6f);
    float u = -reach + (i + std::clamp(fraction, 0.0f, 1.0f)) * step;
    if (narrow) narrow->place(gray, p, n, u, u);
    edge = {p + n * u, light - dark, light};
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

// The part of the segment from `from` to `to`, as fractions of its length, whose points lie
// inside the image by margin pixels; empty (first > second) where none do.
std::pair<float, float> insidePart(cv::Point2f from, cv::Point2f to, cv::Size size, float margin) {
    float first = 0.0f, last = 1.0f;
    const cv::Point2f d = to - from;
    const auto clip = [&](float start, float change, float low, float high) {
        if (std::abs(change) < 1e-6f) {
            if (start < low || start > high) first = 1.0f, last = 0.0f;
            return;
        }
        float a = (low - start) / change, b = (high - start) / change;
        if (a > b) std::swap(a, b);
        first = std::max(first, a), last = std::min(last, b);
    };
    clip(from.x, d.x, margin, size.width - 1.0f - margin);
    clip(from.y, d.y, margin, size.height - 1.0f - margin);
    return {first, last};
}

// Points far off the line fitted to all are dropped and the line fitted again, twice: the
// first time by how far the points lie from it, so that a fingertip's or a highlight's edge
// found along part of a side cannot pull the line away from the rest.
bool fitRobustLine(std::vector<EdgePoint>& points, size_t needed, Line& line) {
    if (points.size() < needed || !fitLine(points, line)) return false;
    std::vector<float> distances;
    distances.reserve(points.size());
    for (const EdgePoint& e : points) distances.push_back(distanceToLine(line, e.position));
    for (const float cut :
         {std::max(kOutlierDistance, 3.0f * median(distances)), kOutlierDistance}) {
        const auto outlier = [&](const EdgePoint& e) {
            return distanceToLine(line, e.position) > cut;
        };
        points.erase(std::remove_if(points.begin(), points.end(), outlier), points.end());
        if (points.size() < needed || !fitLine(points, line)) return false;
    }
    return true;
}

enum class SideFit { Measured, Unseen, Unclear };

// The side's line from its profiles (paper and narrow as findStep takes them), the points
// it was fitted to, and whether the frame's edge cut off any profile (else the paper's grey
// played no part).
SideFit fitSide(const cv::Mat& gray, cv::Point2f from, cv::Point2f to, float reach, float paper,
                const BlurredCells* narrow, Line& line, std::vector<EdgePoint>& points,
                bool& cutOff) {
    cutOff = false;
    const cv::Point2f along = to - from;
    const float length = std::sqrt(along.dot(along));
    if (length < 1.0f) return SideFit::Unclear;
    // Clockwise corners with y down: the outside lies to the left of the direction of travel.
    const cv::Point2f outward(along.y / length, -along.x / length);
    // Profiles stay clear of the corners and, where a corner lies beyond the frame's edge, of
    // the part of the side beyond it.
    auto [first, last] = insidePart(from, to, gray.size(), 0.0f);
    first = std::max(first, kCornerClearance), last = std::min(last, 1.0f - kCornerClearance);
    const float seen = (last - first) * length;
    if (seen < kMinSeenShare * length * (1.0f - 2.0f * kCornerClearance) || seen < 3.0f)
        return SideFit::Unseen;
    const int profiles = std::clamp(static_cast<int>(seen / 1.5f), 4, kMaxProfilesPerSide);
    points.clear();
    for (int i = 0; i < profiles; ++i) {
        const float t = first + (last - first) * i / (profiles - 1);
        EdgePoint edge;
        if (findStep(gray, from + along * t, outward, reach, paper, narrow, edge, cutOff))
            points.push_back(edge);
    }
    return fitRobustLine(points, std::max<size_t>(4, profiles / 3), line) ? SideFit::Measured
                                                                          : SideFit::Unclear;
}

// A side that lies along the frame's edge with too little paper left beyond it to measure its
// step reaches at least to that edge (the outer side of the frame's last pixels): the edge is
// taken for it.
bool frameEdgeAlong(cv::Point2f from, cv::Point2f to, cv::Size size, Line& line) {
    const float right = size.width - 0.5f, bottom = size.height - 0.5f;
    const struct {
        float from, to, edge;
        Line line;
    } edges[] = {
        {from.x, to.x, -0.5f, {{-0.5f, 0.0f}, {0.0f, 1.0f}}},
        {from.y, to.y, -0.5f, {{0.0f, -0.5f}, {1.0f, 0.0f}}},
        {from.x, to.x, right, {{right, 0.0f}, {0.0f, 1.0f}}},
        {from.y, to.y, bottom, {{0.0f, bottom}, {1.0f, 0.0f}}},
    };
    for (const auto& e : edges) {
        if (std::abs(e.from - e.edge) <= kFrameEdgeReach &&
            std::abs(e.to - e.edge) <= kFrameEdgeReach) {
            line = e.line;
            return true;
        }
    }
    return false;
}

// How deep the square is across the side from `from` to `to`, whose opposite side runs from far
// to farther: as far as those two corners lie from its line, on average.
float squareDepth(cv::Point2f from, cv::Point2f to, cv::Point2f far, cv::Point2f farther) {
    const float length = static_cast<float>(cv::norm(to - from));
    if (length < 1e-3f) return 0.0f;
    const Line side{from, (to - from) / length};
    return 0.5f * (distanceToLine(side, far) + distanceToLine(side, farther));
}

bool intersect(const Line& a, const Line& b, cv::Point2f& crossing) {
    const float denominator = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::abs(denominator) < 1e-3f) return false;
    const cv::Point2f d = b.point - a.point;
    const float t = (d.x * b.direction.y - d.y * b.direction.x) / denominator;
    crossing = a.point + a.direction * t;
    return true;
}

// The median grey of the paper that the sides' profiles show.
float paperGrey(const std::vector<EdgePoint>& points) {
    if (points.empty()) return std::numeric_limits<float>::quiet_NaN();
    std::vector<float> lights;
    lights.reserve(points.size());
    for (const EdgePoint& e : points) lights.push_back(e.light);
    return median(lights);
}

// refineQuadEdges, or with fitNarrow placeNarrowEdges.
bool refineEdges(const cv::Mat& gray, const EdgeReach& reach, bool fitNarrow, Quad& quad) {
    Line sides[4];
    SideFit fits[4];
    // Room for every profile up front: the vectors then never grow inside the profile loops.
    std::vector<EdgePoint> measured, points;
    measured.reserve(4 * kMaxProfilesPerSide), points.reserve(kMaxProfilesPerSide);
    constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
    float reachOf[4], cells[4];
    // Only a square small all round and seen nearly face on, as deep across each side as the side
    // is long: across the sides of one seen obliquely its cells are shallow but of a depth that
    // changes along them, which the fit does not take.
    bool narrow = true;
    for (int k = 0; k < 4; ++k) {
        const float depth =
            squareDepth(quad[k], quad[(k + 1) % 4], quad[(k + 2) % 4], quad[(k + 3) % 4]);
        reachOf[k] =
            std::clamp(reach.cells * depth / kSquareCells, reach.minPixels, reach.maxPixels);
        cells[k] = depth / kSquareCells;
        narrow = narrow && cells[k] < kMaxNarrowCell &&
                 depth > kMinNarrowDepthShare * cv::norm(quad[(k + 1) % 4] - quad[k]);
    }
    if (fitNarrow && !narrow) return false;
    std::optional<BlurredCells> blurredCells[4];
    const BlurredCells* fitOf[4] = {};
    for (int k = 0; k < 4; ++k) {
        if (fitNarrow) fitOf[k] = &blurredCells[k].emplace(cells[k]);
        bool cutOff;
        fits[k] = fitSide(gray, quad[k], quad[(k + 1) % 4], reachOf[k], kUnknown, fitOf[k],
                          sides[k], points, cutOff);
        // Measured again with the paper's grey, an unclear side none of whose profiles the
        // frame's edge cut would be measured alike and still be unclear: the quad is refused
        // now, without measuring the other sides.
        if (fits[k] == SideFit::Unclear && !cutOff) return false;
        measured.insert(measured.end(), points.begin(), points.end());
    }
    // Sides that the frame's edge cuts through their paper are measured again with the paper's
    // grey that the others show (worked out only for them).
    const bool anyUnclear = std::find(fits, fits + 4, SideFit::Unclear) != fits + 4;
    const float paper = anyUnclear ? paperGrey(measured) : kUnknown;
    for (int k = 0; k < 4; ++k) {
        const cv::Point2f from = quad[k], to = quad[(k + 1) % 4];
        bool cutOff;
        if (fits[k] == SideFit::Unclear && !std::isnan(paper))
            fits[k] =
                fitSide(gray, from, to, reachOf[k], paper, fitOf[k], sides[k], points, cutOff);
        if (fits[k] == SideFit::Unclear) return false;
        // A side too little of which is inside the frame to be measured lies along the frame's
        // edge or stays where it was guessed.
        if (fits[k] == SideFit::Unseen && !frameEdgeAlong(from, to, gray.size(), sides[k]))
            sides[k] = {from, (to - from) / static_cast<float>(cv::norm(to - from))};
    }
    Quad refined;
    for (int k = 0; k < 4; ++k) {
        if (!intersect(sides[(k + 3) % 4], sides[k], refined[k])) return false;
    }
    quad = refined;
    return true;
}

}  // namespace

bool refineQuadEdges(const cv::Mat& gray, const EdgeReach& reach, Quad& quad) {
    return refineEdges(gray, reach, false, quad);
}

bool placeNarrowEdges(const cv::Mat& gray, const EdgeReach& reach, Quad& quad) {
    return refineEdges(gray, reach, true, quad);
}

void settleQuadEdges(const cv::Mat& gray, const EdgeReach& reach, float settled, int maxPasses,
                     Quad& quad) {
    for (int pass = 0; pass < maxPasses; ++pass) {
        Quad next = quad;
        if (!refineQuadEdges(gray, reach, next)) return;
        float moved = 0.0f;
        for (int k = 0; k < 4; ++k)
            moved = std::max(moved, static_cast<float>(cv::norm(next[k] - quad[k])));
        quad = next;
        if (moved <= settled) return;
    }
}

}  // namespace arv::detail
