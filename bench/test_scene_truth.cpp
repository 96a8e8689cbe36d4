// The scene generator's true corners against AprilTag 3's, on clean scenes of tilted tags over
// a plain background: they agree to a small fraction of a pixel only if the generator puts the
// prints where its truth says and the harness's half-pixel correction of AprilTag is right.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "apriltag_peer.h"
#include "bench_scenes.h"
#include "detection_scoring.h"
#include "marker_scene.h"

namespace {

cv::Mat plainGround(cv::Size size) { return cv::Mat(size, CV_8UC3, cv::Scalar(90, 110, 130)); }

// Tags 0, 1, 2... for the planned squares, printed mirrored when asked.
std::vector<PrintedSquare> tagPrints(const ScenePlan& plan, bool mirrored = false) {
    std::vector<PrintedSquare> tags;
    for (size_t i = 0; i < plan.markers.size(); ++i) {
        tags.push_back(printedTag36h11(static_cast<int>(i)));
        if (mirrored) cv::flip(tags.back().image, tags.back().image, 1);
    }
    return tags;
}

// A scene's tag36h11 twin in grey: tags 0, 1, 2... on the planned squares, over a plain ground.
cv::Mat tagScene(const ScenePlan& plan) {
    cv::Mat gray;
    cv::cvtColor(renderScene(plainGround(plan.size), plan, tagPrints(plan)), gray,
                 cv::COLOR_BGR2GRAY);
    return gray;
}

// A case of the quality harness, with neither lens blur nor noise unless kept.
SceneRanges caseRanges(const std::string& name, bool keepBlurAndNoise = false) {
    const std::vector<QualityCase>& cases = qualityCases();
    const auto found = std::find_if(cases.begin(), cases.end(),
                                    [&](const QualityCase& c) { return c.name == name; });
    EXPECT_NE(found, cases.end()) << name;
    SceneRanges ranges = found == cases.end() ? SceneRanges{} : found->ranges;
    if (!keepBlurAndNoise) ranges.blur = ranges.noise = {0.0, 0.0};
    return ranges;
}

// Tags read by AprilTag as the harness scores them, against truth whose ids are tag ids.
Tally aprilTagTally(const cv::Mat& gray, const std::vector<TrueMarker>& truth) {
    std::vector<Found> found;
    for (const TagDetection& tag : AprilTagDetector().detect(gray)) {
        Found f{tag.id, {}};
        for (int k = 0; k < 4; ++k) f.corners[k] = toProcessingFrame(tag.corners[k], gray.size());
        found.push_back(f);
    }
    Tally tally;
    scoreFrame(truth, found, CornerOrder::AnyCyclic, tally);
    return tally;
}

double mean(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0) / std::max<size_t>(1, values.size());
}

// Pixels whose centre lies inside the quad.
cv::Mat quadMask(const MarkerQuad& quad, cv::Size size) {
    constexpr int kShift = 4;
    std::vector<cv::Point> corners;
    for (const cv::Point2f& p : quad) corners.emplace_back(cv::Point2f(p * (1 << kShift)));
    cv::Mat mask = cv::Mat::zeros(size, CV_8U);
    cv::fillConvexPoly(mask, corners, 255, cv::LINE_8, kShift);
    return mask;
}

}  // namespace

TEST(SceneTruth, AprilTagCornersMeetTheTrueCorners) {
    SceneRanges ranges;
    ranges.side = {60.0, 120.0};
    ranges.noise = {0.0, 0.0};
    const AprilTagDetector detector;
    cv::Point2d offset(0, 0);
    double distance = 0.0;
    int corners = 0, markers = 0, found = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        const ScenePlan plan = planScene(ranges, seed);
        const cv::Mat gray = tagScene(plan);
        const std::vector<TrueMarker> truth = sceneTruth(plan);
        markers += static_cast<int>(truth.size());
        for (const TagDetection& tag : detector.detect(gray)) {
            ASSERT_GE(tag.id, 0);
            ASSERT_LT(tag.id, static_cast<int>(truth.size()));
            ++found;
            for (int k = 0; k < 4; ++k) {
                const cv::Point2f error = tag.corners[k] - truth[tag.id].corners[k];
                offset += cv::Point2d(error);
                distance += cv::norm(error);
                ++corners;
            }
        }
    }
    EXPECT_EQ(found, markers);
    ASSERT_GT(corners, 0);
    EXPECT_LT(std::abs(offset.x / corners), 0.05);
    EXPECT_LT(std::abs(offset.y / corners), 0.05);
    EXPECT_LT(distance / corners, 0.15);
}

// AprilTag's own pose estimate, in our marker frame, against the scene generator's true poses:
// they agree only if the generator's poses are those its corners show and the peer's frame
// conversion is right (a wrong axis is off by a quarter or half turn, a wrong tag size by a
// fifth of the distance). Nearly frontal tags leave their tilt loose by a degree or two.
TEST(SceneTruth, AprilTagPosesMeetTheTruePoses) {
    const cv::Matx33d camera(1400, 0, 639.5, 0, 1400, 359.5, 0, 0, 1);
    const AprilTagDetector detector;
    for (const double tilt : {0.0, 50.0}) {
        SCOPED_TRACE(testing::Message() << "tilts up to " << tilt << " degrees");
        SceneRanges ranges;
        ranges.size = {1280, 720};
        ranges.camera = camera;
        ranges.side = {80.0, 240.0};
        ranges.tiltDegrees = {0.0, tilt};
        ranges.noise = {0.0, 0.0};
        size_t markers = 0, found = 0;
        for (uint64_t seed = 1; seed <= 10; ++seed) {
            const ScenePlan plan = planScene(ranges, seed);
            const cv::Mat gray = tagScene(plan);
            markers += plan.markers.size();
            for (const TagDetection& tag : detector.detect(gray, camera)) {
                ASSERT_GE(tag.id, 0);
                ASSERT_LT(tag.id, static_cast<int>(plan.markers.size()));
                ASSERT_TRUE(tag.pose);
                ++found;
                const SquarePose& truth = plan.markers[tag.id].pose;
                cv::Vec3d between;
                cv::Rodrigues(tag.pose->rotation.t() * truth.rotation, between);
                EXPECT_LT(cv::norm(between) * 180.0 / CV_PI, 5.0) << "tag " << tag.id;
                EXPECT_LT(cv::norm(tag.pose->translation - truth.translation),
                          0.005 * cv::norm(truth.translation))
                    << "tag " << tag.id;
            }
        }
        EXPECT_EQ(found, markers);
    }
}

// Tags printed mirrored read as themselves in the frame flipped left to right, at the corners
// of the flipped truth: the truth the mirrored cases score against is where the flipped frame
// shows the prints.
TEST(SceneTruth, MirroredTruthIsWhereTheFlippedFrameShowsThePrints) {
    SceneRanges ranges;
    ranges.side = {60.0, 120.0};
    ranges.noise = {0.0, 0.0};
    Tally all;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        const ScenePlan plan = planScene(ranges, seed);
        cv::Mat gray;
        cv::cvtColor(renderScene(plainGround(ranges.size), plan, tagPrints(plan, true)), gray,
                     cv::COLOR_BGR2GRAY);
        cv::flip(gray, gray, 1);
        std::vector<TrueMarker> truth = mirroredTruth(sceneTruth(plan));
        for (size_t i = 0; i < truth.size(); ++i) truth[i].id = static_cast<int>(i);
        const Tally tally = aprilTagTally(gray, truth);
        all.markers += tally.markers;
        all.found += tally.found;
        all.wrong += tally.wrong;
        all.cornerErrors.insert(all.cornerErrors.end(), tally.cornerErrors.begin(),
                                tally.cornerErrors.end());
    }
    EXPECT_EQ(all.found, all.markers);
    EXPECT_EQ(all.wrong, 0);
    ASSERT_FALSE(all.cornerErrors.empty());
    EXPECT_LT(mean(all.cornerErrors), 0.15);
}

// Scenes of the frame edge cases are crops of scenes in a larger frame where their markers lie
// whole, found there by AprilTag at their true corners; so the truth holds for corners beyond
// the frame too. Their markers lie where the cases say: one side 0 to 1.5 px inside a frame
// edge, or 2 to 16 % of the black square outside the frame, counted in pixels.
TEST(SceneTruth, MarkersAtTheFrameEdgeAreWholeOnesCutByIt) {
    constexpr int kMargin = 64;
    constexpr int kFine = 8;  // supersampling of the masks that measure the share outside
    for (const std::string name : {"frame edge", "frame cut"}) {
        SCOPED_TRACE(name);
        const SceneRanges ranges = caseRanges(name);
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            const ScenePlan plan = planScene(ranges, seed);
            ScenePlan whole = plan;
            whole.size += cv::Size(2 * kMargin, 2 * kMargin);
            for (PlacedMarker& marker : whole.markers)
                for (cv::Point2f& p : marker.border) p += cv::Point2f(kMargin, kMargin);
            const cv::Mat cut = tagScene(plan);
            const cv::Mat large = tagScene(whole);
            const cv::Rect inner({kMargin, kMargin}, plan.size);
            EXPECT_LE(cv::norm(cut, large(inner), cv::NORM_INF), 2.0) << "seed " << seed;

            std::vector<TrueMarker> truth = sceneTruth(whole);
            for (size_t i = 0; i < truth.size(); ++i) truth[i].id = static_cast<int>(i);
            const Tally tally = aprilTagTally(large, truth);
            EXPECT_EQ(tally.found, tally.markers) << "seed " << seed;
            EXPECT_LT(mean(tally.cornerErrors), 0.15) << "seed " << seed;

            for (const PlacedMarker& marker : whole.markers) {
                MarkerQuad fine = marker.border;
                for (cv::Point2f& p : fine) p = (p + cv::Point2f(0.5f, 0.5f)) * kFine;
                const cv::Mat mask = quadMask(fine, whole.size * kFine);
                const cv::Rect frame(inner.tl() * kFine, inner.size() * kFine);
                const double outside = 1.0 - static_cast<double>(cv::countNonZero(mask(frame))) /
                                                 cv::countNonZero(mask);
                if (ranges.cutShare) {
                    EXPECT_GE(outside, 0.02 - 0.002);
                    EXPECT_LE(outside, 0.16 + 0.002);
                    continue;
                }
                EXPECT_EQ(outside, 0.0);
                // Paper left between each corner and the nearest frame edge: two neighbours
                // have the same, 0 to 1.5 px.
                std::vector<double> paper;
                for (const cv::Point2f& p : marker.border) {
                    const cv::Point2f q = p - cv::Point2f(kMargin - 0.5f, kMargin - 0.5f);
                    paper.push_back(
                        std::min({q.x, q.y, plan.size.width - q.x, plan.size.height - q.y}));
                }
                bool onEdge = false;
                for (int k = 0; k < 4; ++k) {
                    const double a = paper[k], b = paper[(k + 1) % 4];
                    onEdge |= std::abs(a - b) < 0.01 && a >= -0.01 && a <= 1.51;
                }
                EXPECT_TRUE(onEdge);
            }
        }
    }
}

// What the effects of the desk cases do to the pixels of the black square, against the same
// scene without them: a finger hides 5 to 15 % of it, a shadow's edge crosses it leaving 0.3 to
// 0.7 of the light in its shadow, a glare saturates at its centre through the lens and sensor.
TEST(SceneEffects, DoWhatTheCasesSay) {
    struct Effect {
        std::string name;
        bool throughLensAndSensor;
        // The measure, from the marker's pixels with the effect and without it (grey, CV_32F)
        // and the difference of the colour frames.
        std::function<double(const PlacedMarker&, const cv::Mat& with, const cv::Mat& without,
                             const cv::Mat& colourChange, const cv::Mat& mask)>
            measure;
        ValueRange expected;
    };
    const auto hiddenShare = [](const PlacedMarker&, const cv::Mat&, const cv::Mat&,
                                const cv::Mat& colourChange, const cv::Mat& mask) {
        return static_cast<double>(cv::countNonZero((colourChange > 2.0) & mask)) /
               cv::countNonZero(mask);
    };
    const auto shadowLight = [](const PlacedMarker&, const cv::Mat& with, const cv::Mat& without,
                                const cv::Mat&, const cv::Mat& mask) {
        std::vector<float> shadowed;
        for (int y = 0; y < mask.rows; ++y)
            for (int x = 0; x < mask.cols; ++x)
                if (mask.at<uchar>(y, x) && with.at<float>(y, x) < 0.9f * without.at<float>(y, x))
                    shadowed.push_back(with.at<float>(y, x) / without.at<float>(y, x));
        const double share = static_cast<double>(shadowed.size()) / cv::countNonZero(mask);
        if (share < 0.005 || share > 0.995) return -1.0;  // the edge missed the square
        std::nth_element(shadowed.begin(), shadowed.begin() + shadowed.size() / 2, shadowed.end());
        return static_cast<double>(shadowed[shadowed.size() / 2]);
    };
    const auto glareCentre = [](const PlacedMarker& marker, const cv::Mat& with, const cv::Mat&,
                                const cv::Mat&, const cv::Mat&) {
        const MarkerQuad square = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
        std::vector<cv::Point2f> centre = {cv::Point2f(marker.look.glare.centre)};
        cv::perspectiveTransform(centre, centre,
                                 cv::getPerspectiveTransform(square.data(), marker.border.data()));
        return static_cast<double>(with.at<float>(cv::Point(centre[0] + cv::Point2f(0.5f, 0.5f))));
    };
    const std::vector<Effect> effects = {
        {"finger edge", false, hiddenShare, {0.05 - 0.01, 0.15 + 0.01}},
        {"finger corner", false, hiddenShare, {0.05 - 0.01, 0.15 + 0.01}},
        {"shadow", false, shadowLight, {0.3 - 0.02, 0.7 + 0.02}},
        {"glare", true, glareCentre, {255.0, 255.0}},
    };
    for (const Effect& effect : effects) {
        SCOPED_TRACE(effect.name);
        const SceneRanges ranges = caseRanges(effect.name, effect.throughLensAndSensor);
        for (uint64_t seed = 1; seed <= 4; ++seed) {
            const ScenePlan plan = planScene(ranges, seed);
            ScenePlan bare = plan;
            for (PlacedMarker& marker : bare.markers) {
                marker.look.falloff = {};
                marker.look.glare = {};
                marker.finger.reset();
            }
            const cv::Mat withColour =
                renderScene(plainGround(ranges.size), plan, markerPrints(plan));
            const cv::Mat withoutColour =
                renderScene(plainGround(ranges.size), bare, markerPrints(bare));
            cv::Mat with, without, change;
            cv::cvtColor(withColour, with, cv::COLOR_BGR2GRAY);
            cv::cvtColor(withoutColour, without, cv::COLOR_BGR2GRAY);
            with.convertTo(with, CV_32F);
            without.convertTo(without, CV_32F);
            cv::absdiff(withColour, withoutColour, change);
            change = change.reshape(1, change.rows * change.cols);
            cv::reduce(change, change, 1, cv::REDUCE_MAX);
            change = change.reshape(1, plan.size.height);
            for (const PlacedMarker& marker : plan.markers) {
                const double value = effect.measure(marker, with, without, change,
                                                    quadMask(marker.border, plan.size));
                EXPECT_GE(value, effect.expected.low)
                    << "seed " << seed << ", marker " << marker.id;
                EXPECT_LE(value, effect.expected.high)
                    << "seed " << seed << ", marker " << marker.id;
            }
        }
    }
}
