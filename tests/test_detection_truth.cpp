// The detector measured against markers pasted into frames under known warps, so that every
// id, corner and centre it reports can be checked against the true answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "detect_markers.h"
#include "marker_image.h"
#include "support/printed_scenes.h"

using namespace arv::detail;

namespace {

const cv::Point2f kFrameCentre(320.0f, 180.0f);

std::vector<Marker> detect(const cv::Mat& gray) {
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonicalMarkers;
    detectMarkers(gray, markers, canonicalMarkers);
    return markers;
}

cv::Point2f meanCorner(const MarkerQuad& corners) {
    return (corners[0] + corners[1] + corners[2] + corners[3]) / 4.0f;
}

// Largest distance from a detected corner to its true one, with the detected corners taken
// clockwise from whichever one lines up best: the contour search may start at any corner.
double worstCornerError(const Marker& marker, const MarkerQuad& truth) {
    double best = HUGE_VAL;
    for (int start = 0; start < 4; ++start) {
        double worst = 0.0;
        for (int k = 0; k < 4; ++k) {
            const cv::Point2f found(marker.corners[(start + k) % 4]);
            worst = std::max(worst, cv::norm(found - truth[k]));
        }
        best = std::min(best, worst);
    }
    return best;
}

constexpr double kMaxCentreError = 2.0;
constexpr double kMaxCornerError = 3.0;

// Exactly one marker read as id, found where truth says.
void expectFound(const std::vector<Marker>& markers, int id, const MarkerQuad& truth) {
    std::vector<const Marker*> found;
    for (const Marker& marker : markers) {
        if (marker.id == id) found.push_back(&marker);
    }
    ASSERT_EQ(found.size(), 1u) << "markers read as " << id;
    const Marker& marker = *found.front();
    ASSERT_EQ(marker.corners.size(), 4u);
    EXPECT_LE(cv::norm(cv::Point2f(marker.center) - meanCorner(truth)), kMaxCentreError)
        << "centre " << marker.center << " for " << meanCorner(truth);
    EXPECT_LE(worstCornerError(marker, truth), kMaxCornerError);
}

}  // namespace

// Centres fall between pixels, so that the reported centre is measured, not just rounded.
TEST(DetectionTruth, ReadsMarkersUnderKnownWarps) {
    struct Case {
        int id;
        cv::Point2f centre;
        float borderSide;
        float turnDegrees;
        float topScale;
    };
    const Case cases[] = {
        // Sizes, upright.
        {433, {320.3f, 180.6f}, 50, 0, 1},
        {77, {101.7f, 90.2f}, 60, 0, 1},
        {600, {500.5f, 240.5f}, 100, 0, 1},
        {1000, {250.8f, 170.1f}, 150, 0, 1},
        {5, {400.2f, 179.9f}, 200, 0, 1},
        // Each quarter turn, small and large.
        {433, {150.4f, 260.7f}, 50, 90, 1},
        {433, {330.6f, 100.3f}, 50, 180, 1},
        {433, {540.1f, 280.8f}, 50, 270, 1},
        {77, {200.9f, 180.4f}, 160, 90, 1},
        {77, {320.2f, 190.6f}, 160, 180, 1},
        {77, {440.7f, 170.5f}, 160, 270, 1},
        // Turned in the plane.
        {600, {120.6f, 120.3f}, 50, 45, 1},
        {600, {480.3f, 90.8f}, 80, 10, 1},
        {1000, {300.5f, 250.2f}, 80, 30, 1},
        {1000, {210.1f, 190.9f}, 120, 60, 1},
        {5, {320.7f, 180.2f}, 200, 45, 1},
        {77, {420.4f, 200.6f}, 120, 135, 1},
        {433, {90.2f, 270.3f}, 90, 200, 1},
        {600, {560.8f, 100.1f}, 70, 305, 1},
        // Leaning away: the top side shorter.
        {433, {260.3f, 80.7f}, 60, 0, 0.75f},
        {77, {380.6f, 260.4f}, 100, 0, 0.6f},
        {600, {180.2f, 200.5f}, 140, 20, 0.7f},
        {1000, {350.9f, 175.3f}, 180, 100, 0.5f},
        {5, {520.4f, 150.8f}, 80, 250, 0.8f},
        {433, {80.5f, 300.2f}, 50, 30, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << ", side " << c.borderSide << ", turn "
                                        << c.turnDegrees << ", top scale " << c.topScale);
        const MarkerQuad truth = borderCorners(c.centre, c.borderSide, c.turnDegrees, c.topScale);
        cv::Mat frame = texturedBackground(c.id);
        pasteOnBorder(frame, printedMarker(c.id), truth);
        expectFound(detect(photograph(frame)), c.id, truth);
    }
}

// Small markers on light paper-coloured ground, where the paper's edge draws no outline of its
// own: at a border side of 40 pixels every quarter turn and the turns between are read.
TEST(DetectionTruth, ReadsSmallMarkersOnPaperColouredGround) {
    for (float turn = 0; turn < 360; turn += 15) {
        SCOPED_TRACE(testing::Message() << "turn " << turn);
        const MarkerQuad truth = borderCorners({320.4f, 180.7f}, 40, turn);
        cv::Mat frame = texturedBackground(1, 220.0);
        pasteOnBorder(frame, printedMarker(433), truth);
        expectFound(detect(photograph(frame)), 433, truth);
    }
}

TEST(DetectionTruth, FindsEveryMarkerInACrowdedFrame) {
    struct Placed {
        int id;
        MarkerQuad border;
    };
    const Placed placed[] = {
        {433, borderCorners({80, 80}, 70, 15)},
        {77, borderCorners({240, 90}, 100, 300, 0.7f)},
        {600, borderCorners({420, 100}, 110, 180)},
        {1000, borderCorners({570, 90}, 60, 45)},
        {5, borderCorners({100, 260}, 120, 90, 0.8f)},
        {250, borderCorners({300, 270}, 50, 0)},
        {831, borderCorners({480, 260}, 140, 330)},
    };
    cv::Mat frame = texturedBackground(7);
    for (const Placed& p : placed) pasteOnBorder(frame, printedMarker(p.id), p.border);
    const std::vector<Marker> markers = detect(photograph(frame));
    for (const Placed& p : placed) {
        SCOPED_TRACE(testing::Message() << "id " << p.id);
        expectFound(markers, p.id, p.border);
    }
    for (const Marker& marker : markers) {
        const bool placedId = std::any_of(std::begin(placed), std::end(placed),
                                          [&](const Placed& p) { return p.id == marker.id; });
        EXPECT_TRUE(marker.id == -1 || placedId)
            << "stray id " << marker.id << " at " << marker.center;
    }
}

TEST(DetectionTruth, ReadsNoIdInClutter) {
    for (uint64_t seed : {1, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const std::vector<Marker> markers = detect(photograph(clutter(seed)));
        EXPECT_GE(markers.size(), 10u) << "too few squares to show anything";
        for (const Marker& marker : markers) {
            EXPECT_EQ(marker.id, -1) << "id read at " << marker.center;
        }
    }
}

// A detector that read a mirrored marker as the original would accept one seen through the
// back of the paper, or in a reflection. A mirror image given a half turn is the code upside
// down, so these ids are ones whose rows do not read the same from the bottom up.
TEST(DetectionTruth, MirroredMarkerDoesNotReadAsItself) {
    for (int id : {433, 77, 600, 1000}) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        ASSERT_TRUE(isOrientableMarker(id));
        cv::Mat mirrored;
        cv::flip(printedMarker(id), mirrored, 1);
        const MarkerQuad truth = borderCorners(kFrameCentre, 120, 20);
        cv::Mat frame = texturedBackground(id);
        pasteOnBorder(frame, mirrored, truth);
        const std::vector<Marker> markers = detect(photograph(frame));
        bool squareFound = false;
        for (const Marker& marker : markers) {
            EXPECT_NE(marker.id, id);
            squareFound |= worstCornerError(marker, truth) <= kMaxCornerError;
        }
        EXPECT_TRUE(squareFound) << "the mirrored marker's border was not found at all";
    }
}
