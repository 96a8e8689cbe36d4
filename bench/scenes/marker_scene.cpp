#include "marker_scene.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "frame_scaling.h"
#include "square_view.h"

namespace {

constexpr double kSeveralReadingsShare = 0.0625;
constexpr ValueRange kInk{25.0, 60.0};
constexpr ValueRange kPaper{180.0, 235.0};
constexpr double kMaxShading = 0.12;
constexpr int kPlacementTriesPerMarker = 60;
// Kept clear around each print, in pixels, so that neighbouring papers never touch.
constexpr float kClearance = 2.0f;

double draw(cv::RNG& rng, ValueRange range) { return rng.uniform(range.low, range.high); }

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

bool fits(const std::vector<cv::Point2f>& candidate, const std::vector<PlacedMarker>& placed,
          cv::Size size) {
    const cv::Rect2f inside(0.0f, 0.0f, size.width - 1.0f, size.height - 1.0f);
    for (const cv::Point2f& p : candidate)
        if (!inside.contains(p)) return false;
    cv::Mat shared;
    for (const PlacedMarker& other : placed)
        if (cv::intersectConvexConvex(candidate, room(other.border), shared) > 0.0f) return false;
    return true;
}

PrintLook drawLook(cv::RNG& rng) {
    // Braced lists draw in order, which keeps scenes the same from one compiler to another.
    return {
        draw(rng, kInk), draw(rng, kPaper),
        cv::Vec2d{draw(rng, {-kMaxShading, kMaxShading}), draw(rng, {-kMaxShading, kMaxShading})}};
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
        const SeenSquare seen = viewSquare(plan.camera, view);
        if (!fits(room(seen.corners), plan.markers, ranges.size)) continue;
        const int id = drawId(rng, plan.markers, ranges.orientableOnly);
        plan.markers.push_back({id, seen.corners, drawLook(rng), seen.pose});
    }
    plan.conditions = {draw(rng, ranges.backgroundLevel), draw(rng, ranges.blur),
                       draw(rng, ranges.contrast), draw(rng, ranges.brightness),
                       draw(rng, ranges.noise)};
    const uint64_t high = rng.next();
    plan.noiseSeed = (high << 32) | rng.next();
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
    if (c.blur > 0.0) cv::GaussianBlur(scene, scene, cv::Size(), c.blur);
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

cv::Point2f toProcessingFrame(cv::Point2f p, cv::Size size) {
    const float sx = static_cast<float>(kProcessingWidth) / size.width;
    const float sy = static_cast<float>(scaledHeight(size)) / size.height;
    return {(p.x + 0.5f) * sx - 0.5f, (p.y + 0.5f) * sy - 0.5f};
}
