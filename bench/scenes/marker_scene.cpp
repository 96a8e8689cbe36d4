#include "marker_scene.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "frame_scaling.h"
#include "square_view.h"

using namespace arv::detail;

namespace {

constexpr double kSeveralReadingsShare = 0.0625;
constexpr ValueRange kInk{25.0, 60.0};
constexpr ValueRange kPaper{180.0, 235.0};
constexpr double kMaxShading = 0.12;
constexpr int kPlacementTriesPerMarker = 60;
// Kept clear around each print, in pixels, so that neighbouring papers never touch.
constexpr float kClearance = 2.0f;
// Grey levels a glare adds at its centre: enough to saturate over ink after blur and noise.
constexpr ValueRange kGlarePeak{300.0, 450.0};
// The code area inside the black border ring, in the black square's coordinates.
constexpr ValueRange kCodeArea{1.0 / 7.0, 6.0 / 7.0};
// Pixels of the scene over which a shadow's edge goes from light to dark.
constexpr double kShadowSoftness = 1.0;
// How far inside the frame a cut marker's centre may lie, in sides.
constexpr ValueRange kCutCentreDepth{0.1, 0.7};
// Corners of a square at a frame edge that lie this little outside still count as inside.
constexpr float kEdgeTolerance = 1e-3f;

double draw(cv::RNG& rng, ValueRange range) { return rng.uniform(range.low, range.high); }

bool within(double value, ValueRange range) { return value >= range.low && value <= range.high; }

// Codes of which a quarter turn also reads as a valid code.
const std::vector<int>& severalReadingIds() {
    static const std::vector<int> ids = [] {
        std::vector<int> found;
        for (int id = 0; id <= kMaxMarkerId; ++id)
            if (!isOrientableMarker(id)) found.push_back(id);
        return found;
    }();
    return ids;
}

int drawId(cv::RNG& rng, const std::vector<PlacedMarker>& taken, bool orientableOnly) {
    for (;;) {
        const std::vector<int>& several = severalReadingIds();
        const int id = !several.empty() && rng.uniform(0.0, 1.0) < kSeveralReadingsShare
                           ? several[rng.uniform(0, static_cast<int>(several.size()))]
                           : rng.uniform(0, kMaxMarkerId + 1);
        if (orientableOnly && !isOrientableMarker(id)) continue;
        if (std::none_of(taken.begin(), taken.end(),
                         [id](const PlacedMarker& m) { return m.id == id; }))
            return id;
    }
}

// The room a print needs: its paper, with our margin (the widest of the prints laid), and
// a little clearance.
std::vector<cv::Point2f> room(const MarkerQuad& border) {
    const MarkerQuad edge = printedEdgeAroundBorder(border);
    cv::Point2f centre(0, 0);
    for (const cv::Point2f& p : edge) centre += p / 4.0f;
    std::vector<cv::Point2f> grown;
    for (const cv::Point2f& p : edge) {
        const cv::Point2f out = p - centre;
        grown.push_back(p + out * (kClearance / static_cast<float>(cv::norm(out))));
    }
    return grown;
}

// The room with the finger over the print, if there is one.
std::vector<cv::Point2f> footprint(const PlacedMarker& marker) {
    std::vector<cv::Point2f> points = room(marker.border);
    if (!marker.finger) return points;
    const std::vector<cv::Point2f> finger = fingerOutline(*marker.finger, marker.border);
    points.insert(points.end(), finger.begin(), finger.end());
    std::vector<cv::Point2f> hull;
    cv::convexHull(points, hull, false);
    return hull;
}

// Markers at the frame edge may leave it; the others stay whole inside, paper included.
bool fits(const PlacedMarker& candidate, const std::vector<PlacedMarker>& placed,
          const SceneRanges& ranges) {
    if (!ranges.edgePaper && !ranges.cutShare) {
        const cv::Rect2f inside(0.0f, 0.0f, ranges.size.width - 1.0f, ranges.size.height - 1.0f);
        for (const cv::Point2f& p : room(candidate.border))
            if (!inside.contains(p)) return false;
    }
    const std::vector<cv::Point2f> mine = footprint(candidate);
    cv::Mat shared;
    for (const PlacedMarker& other : placed)
        if (cv::intersectConvexConvex(mine, footprint(other), shared) > 0.0f) return false;
    return true;
}

// The frame's outline, pixel centres at whole numbers, from its top-left clockwise.
std::vector<cv::Point2f> frameOutline(cv::Size size) {
    const float right = size.width - 0.5f, bottom = size.height - 0.5f;
    return {{-0.5f, -0.5f}, {right, -0.5f}, {right, bottom}, {-0.5f, bottom}};
}

// Frame edge which (0 the top, 1 the right...) moved inward by some pixels, and which way is
// out.
struct FrameEdge {
    ImageLine line;
    cv::Point2d outward;
};

FrameEdge frameEdge(cv::Size size, int which, double inward) {
    const std::vector<cv::Point2f> corners = frameOutline(size);
    const cv::Point2d from(corners[which]), to(corners[(which + 1) % 4]);
    const cv::Point2d along = (to - from) / cv::norm(to - from);
    const cv::Point2d in(-along.y, along.x);
    const cv::Point2d middle((size.width - 1) / 2.0, (size.height - 1) / 2.0);
    return {{from + inward * in, to + inward * in, middle}, -in};
}

bool insideFrame(const MarkerQuad& quad, cv::Size size) {
    const cv::Rect2f frame(-0.5f - kEdgeTolerance, -0.5f - kEdgeTolerance,
                           size.width + 2.0f * kEdgeTolerance, size.height + 2.0f * kEdgeTolerance);
    return std::all_of(quad.begin(), quad.end(), [&](cv::Point2f p) { return frame.contains(p); });
}

// The seen square turned, as little as it takes, so that its outermost edge lies on line.
SeenSquare withEdgeOn(const cv::Matx33d& camera, const SeenSquare& seen, const FrameEdge& edge) {
    int outermost = 0;
    double farthest = -1e300;
    for (int k = 0; k < 4; ++k) {
        const cv::Point2d middle = cv::Point2d(seen.corners[k] + seen.corners[(k + 1) % 4]) / 2.0;
        if (middle.dot(edge.outward) > farthest) farthest = middle.dot(edge.outward), outermost = k;
    }
    const SquarePose pose = withEdgeOnLine(camera, seen.pose, outermost, edge.line);
    return {projectSquare(camera, pose), pose};
}

double shortestOverLongestSide(const MarkerQuad& quad) {
    double shortest = 1e300, longest = 0.0;
    for (int k = 0; k < 4; ++k) {
        const double side = cv::norm(quad[(k + 1) % 4] - quad[k]);
        shortest = std::min(shortest, side);
        longest = std::max(longest, side);
    }
    return shortest / longest;
}

// A point depth pixels inside frame edge which, anywhere along it.
cv::Point2d drawNearFrameEdge(cv::RNG& rng, cv::Size size, int which, double depth) {
    const FrameEdge edge = frameEdge(size, which, depth);
    return edge.line.from + rng.uniform(0.0, 1.0) * (edge.line.to - edge.line.from);
}

// The square that the view shows, at a frame edge when the ranges put markers there; none when
// it misses what the ranges ask of it.
std::optional<SeenSquare> placeSquare(cv::RNG& rng, const SceneRanges& ranges,
                                      const cv::Matx33d& camera, SquareView view) {
    const bool atEdge = ranges.edgePaper || ranges.cutShare;
    const int which = atEdge ? rng.uniform(0, 4) : 0;
    if (atEdge) {
        const double depth = ranges.edgePaper ? 0.5 : draw(rng, kCutCentreDepth);
        view.centre = drawNearFrameEdge(rng, ranges.size, which, depth * view.side);
    }
    SeenSquare seen = viewSquare(camera, view);
    if (ranges.edgePaper) {
        const double paper = draw(rng, *ranges.edgePaper);
        seen = withEdgeOn(camera, seen, frameEdge(ranges.size, which, paper));
        if (!insideFrame(seen.corners, ranges.size)) return std::nullopt;
    }
    if (ranges.cutShare && !within(shareOutside(seen.corners, ranges.size), *ranges.cutShare))
        return std::nullopt;
    if (ranges.farToNearSide &&
        !within(shortestOverLongestSide(seen.corners), *ranges.farToNearSide))
        return std::nullopt;
    return seen;
}

PrintLook drawLook(cv::RNG& rng) {
    // Braced lists draw in order, which keeps scenes the same from one compiler to another.
    return {
        draw(rng, kInk), draw(rng, kPaper),
        cv::Vec2d{draw(rng, {-kMaxShading, kMaxShading}), draw(rng, {-kMaxShading, kMaxShading})},
        LightFalloff{}, Glare{}};
}

cv::Point2d drawDirection(cv::RNG& rng) {
    const double angle = rng.uniform(0.0, 2.0 * CV_PI);
    return {std::cos(angle), std::sin(angle)};
}

// Full light at the square's corner farthest against the direction, dimmed at the opposite one.
LightFalloff drawGradient(cv::RNG& rng, double dimmed) {
    const cv::Point2d d = drawDirection(rng);
    return {{d.x > 0.0 ? 0.0 : 1.0, d.y > 0.0 ? 0.0 : 1.0},
            cv::Vec2d(d.x, d.y) * (std::abs(d.x) + std::abs(d.y)),
            dimmed};
}

// A shadow's edge through a point of the code area, softness wide (in sides of the square).
LightFalloff drawShadowEdge(cv::RNG& rng, double dimmed, double softness) {
    const cv::Point2d through(draw(rng, kCodeArea), draw(rng, kCodeArea));
    const cv::Point2d d = drawDirection(rng);
    return {through - d * (softness / 2.0), cv::Vec2d(d.x, d.y) * softness, dimmed};
}

// The print's look, and the light on it that the ranges ask for.
PrintLook drawLitLook(cv::RNG& rng, const SceneRanges& ranges, const MarkerQuad& border) {
    PrintLook look = drawLook(rng);
    if (ranges.glareSigma) {
        look.glare = {{rng.uniform(0.0, 1.0), rng.uniform(0.0, 1.0)},
                      draw(rng, *ranges.glareSigma),
                      draw(rng, kGlarePeak)};
    }
    if (ranges.gradientDimmed) look.falloff = drawGradient(rng, draw(rng, *ranges.gradientDimmed));
    if (ranges.shadowDimmed) {
        look.falloff = drawShadowEdge(rng, draw(rng, *ranges.shadowDimmed),
                                      kShadowSoftness / meanSideLength(border));
    }
    return look;
}

// A line of the given length and direction, anti-aliased, its weights summing to one.
cv::Mat motionKernel(double length, double angle) {
    const int half = static_cast<int>(std::ceil(length / 2.0)) + 1;
    cv::Mat kernel = cv::Mat::zeros(2 * half + 1, 2 * half + 1, CV_32F);
    const int samples = static_cast<int>(std::ceil(length * 8.0)) + 1;
    for (int i = 0; i < samples; ++i) {
        const double t = length * (static_cast<double>(i) / (samples - 1) - 0.5);
        const double x = half + t * std::cos(angle), y = half + t * std::sin(angle);
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        kernel.at<float>(y0, x0) += static_cast<float>((1 - fx) * (1 - fy));
        kernel.at<float>(y0, x0 + 1) += static_cast<float>(fx * (1 - fy));
        kernel.at<float>(y0 + 1, x0) += static_cast<float>((1 - fx) * fy);
        kernel.at<float>(y0 + 1, x0 + 1) += static_cast<float>(fx * fy);
    }
    return kernel / cv::sum(kernel)[0];
}

}  // namespace

ScenePlan planScene(const SceneRanges& ranges, uint64_t seed) {
    cv::RNG rng(seed);
    ScenePlan plan;
    plan.size = ranges.size;
    plan.camera = ranges.camera.value_or(normalLensCamera(ranges.size));
    const int wanted = rng.uniform(ranges.minMarkers, ranges.maxMarkers + 1);
    for (int tries = 0; tries < kPlacementTriesPerMarker * wanted &&
                        static_cast<int>(plan.markers.size()) < wanted;
         ++tries) {
        SquareView view;
        view.side = draw(rng, ranges.side);
        view.centre = {rng.uniform(0.0, ranges.size.width - 1.0),
                       rng.uniform(0.0, ranges.size.height - 1.0)};
        view.turn = rng.uniform(0.0, 2.0 * CV_PI);
        view.tilt = draw(rng, ranges.tiltDegrees) * CV_PI / 180.0;
        view.tiltAxis = rng.uniform(0.0, 2.0 * CV_PI);
        const std::optional<SeenSquare> seen = placeSquare(rng, ranges, plan.camera, view);
        if (!seen) continue;
        PlacedMarker marker;
        marker.border = seen->corners;
        marker.pose = seen->pose;
        if (ranges.finger) {
            const double covered = draw(rng, ranges.finger->covered);
            marker.finger = drawFinger(rng, marker.border, ranges.finger->overCorner, covered);
        }
        if (!fits(marker, plan.markers, ranges)) continue;
        marker.id = drawId(rng, plan.markers, ranges.orientableOnly);
        marker.look = drawLitLook(rng, ranges, marker.border);
        plan.markers.push_back(marker);
    }
    plan.conditions = {draw(rng, ranges.backgroundLevel), draw(rng, ranges.blur),
                       draw(rng, ranges.contrast), draw(rng, ranges.brightness),
                       draw(rng, ranges.noise)};
    const uint64_t high = rng.next();
    plan.noiseSeed = (high << 32) | rng.next();
    if (ranges.motionBlur) {
        plan.conditions.motionLength = draw(rng, *ranges.motionBlur);
        plan.conditions.motionAngle = rng.uniform(0.0, CV_PI);
    }
    return plan;
}

std::vector<PrintedSquare> markerPrints(const ScenePlan& plan) {
    std::vector<PrintedSquare> prints;
    for (const PlacedMarker& marker : plan.markers) prints.push_back(printedMarker(marker.id));
    return prints;
}

cv::Mat renderScene(const cv::Mat& background, const ScenePlan& plan,
                    const std::vector<PrintedSquare>& prints) {
    CV_Assert(background.type() == CV_8UC3 && background.size() == plan.size &&
              prints.size() == plan.markers.size());
    const SceneConditions& c = plan.conditions;
    cv::Mat scene;
    background.convertTo(scene, CV_32FC3, c.backgroundLevel);
    for (size_t i = 0; i < prints.size(); ++i)
        pastePrint(scene, prints[i], plan.markers[i].look, plan.markers[i].border);
    for (const PlacedMarker& marker : plan.markers)
        if (marker.finger) paintFinger(scene, *marker.finger, marker.border);
    if (c.blur > 0.0) cv::GaussianBlur(scene, scene, cv::Size(), c.blur);
    if (c.motionLength > 0.0) {
        cv::filter2D(scene, scene, -1, motionKernel(c.motionLength, c.motionAngle),
                     cv::Point(-1, -1), 0.0, cv::BORDER_REFLECT);
    }
    scene.convertTo(scene, -1, c.contrast, 128.0 * (1.0 - c.contrast) + c.brightness);
    cv::Mat noise(plan.size, CV_32F), noise3;
    cv::RNG(plan.noiseSeed).fill(noise, cv::RNG::NORMAL, 0.0, c.noise);
    cv::merge(std::vector<cv::Mat>{noise, noise, noise}, noise3);
    scene += noise3;
    cv::Mat frame;
    scene.convertTo(frame, CV_8UC3);
    return frame;
}

std::vector<TrueMarker> sceneTruth(const ScenePlan& plan) {
    std::vector<TrueMarker> truth;
    for (const PlacedMarker& marker : plan.markers) {
        TrueMarker t;
        t.id = marker.id;
        t.centre = {0, 0};
        for (int k = 0; k < 4; ++k) {
            t.corners[k] = toProcessingFrame(marker.border[k], plan.size);
            t.centre += t.corners[k] / 4.0f;
        }
        t.side = meanSideLength(t.corners);
        truth.push_back(t);
    }
    return truth;
}

std::vector<TrueMarker> mirroredTruth(std::vector<TrueMarker> truth) {
    const auto flip = [](cv::Point2f p) { return cv::Point2f(kProcessingWidth - 1.0f - p.x, p.y); };
    for (TrueMarker& marker : truth) {
        for (cv::Point2f& corner : marker.corners) corner = flip(corner);
        marker.centre = flip(marker.centre);
    }
    return truth;
}

double shareOutside(const MarkerQuad& quad, cv::Size size) {
    const std::vector<cv::Point2f> square(quad.begin(), quad.end());
    cv::Mat shared;
    return 1.0 -
           cv::intersectConvexConvex(square, frameOutline(size), shared) / cv::contourArea(square);
}

cv::Point2f toProcessingFrame(cv::Point2f p, cv::Size size) {
    const float sx = static_cast<float>(kProcessingWidth) / size.width;
    const float sy = static_cast<float>(scaledHeight(size)) / size.height;
    return {(p.x + 0.5f) * sx - 0.5f, (p.y + 0.5f) * sy - 0.5f};
}
