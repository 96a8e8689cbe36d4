// The robust detection of markers at the frame's edge: a side lying on it, with little or no
// paper left beyond, and markers that the edge cuts off, measured against their true corners,
// with never a wrong id.
#include <gtest/gtest.h>

#include <vector>

#include "detect_markers_robust.h"
#include "support/printed_scenes.h"

using namespace arv::detail;

namespace {

std::vector<OrientedMarker> detect(const cv::Mat& gray) {
    std::vector<OrientedMarker> markers;
    detectMarkersRobust(gray, gray.size(), markers);
    return markers;
}

// The frame cut out of a larger photograph, as a camera's sensor cuts the world: the lens blur
// at the frame's edge comes from what lies beyond it, not from a reflection of the frame.
constexpr int kBeyond = 40;

cv::Mat photographed(int id, const MarkerQuad& border, uint64_t seed) {
    cv::Mat world =
        texturedBackground(seed, 128.0, kSceneSize + cv::Size(2 * kBeyond, 2 * kBeyond));
    MarkerQuad placed;
    for (int k = 0; k < 4; ++k) placed[k] = border[k] + cv::Point2f(kBeyond, kBeyond);
    pasteOnBorder(world, printedMarker(id), placed);
    return photograph(world)(cv::Rect(cv::Point(kBeyond, kBeyond), kSceneSize)).clone();
}

// A marker's black square with one side parallel to the frame's left edge, gap pixels from the
// frame's outer boundary (x = -0.5 with pixel centres at whole numbers), turned by quarter
// turns so that its printed top lies any way.
MarkerQuad besideLeftEdge(float gap, float side, float y, int quarterTurns) {
    const float left = -0.5f + gap;
    const MarkerQuad square = {
        {{left, y}, {left + side, y}, {left + side, y + side}, {left, y + side}}};
    MarkerQuad turned;
    for (int k = 0; k < 4; ++k) turned[k] = square[(k + quarterTurns) % 4];
    return turned;
}

// The frame seen mirrored or turned by quarter turns: the left edge becomes each edge in turn.
cv::Mat turnedFrame(const cv::Mat& frame, int quarterTurns) {
    cv::Mat turned = frame;
    for (int k = 0; k < quarterTurns; ++k) cv::rotate(turned, turned, cv::ROTATE_90_CLOCKWISE);
    return turned;
}

cv::Point2f turnedPoint(cv::Point2f p, cv::Size size, int quarterTurns) {
    for (int k = 0; k < quarterTurns; ++k) {
        p = {size.height - 1.0f - p.y, p.x};
        size = {size.height, size.width};
    }
    return p;
}

double worstCornerError(const OrientedMarker& found, const MarkerQuad& truth) {
    double worst = 0.0;
    for (int k = 0; k < 4; ++k) worst = std::max(worst, cv::norm(found.corners[k] - truth[k]));
    return worst;
}

}  // namespace

// A side on the frame's edge with 1.5 pixels of paper left, half a pixel, or none: read, at every
// edge of the frame, the side that shows no paper taken to lie on the frame's edge.
TEST(FrameEdgeDetection, ReadsMarkersWhoseSideLiesOnTheFramesEdge) {
    const struct {
        float gap;
        double maxCornerError;
    } gaps[] = {{1.5f, 0.3}, {0.5f, 0.6}, {0.0f, 0.6}};
    for (const auto& g : gaps) {
        for (int edge = 0; edge < 4; ++edge) {
            SCOPED_TRACE(testing::Message() << "gap " << g.gap << ", edge " << edge);
            const MarkerQuad square = besideLeftEdge(g.gap, 90.0f, 130.3f, edge);
            const cv::Mat frame = photographed(433, square, edge + 1);
            const cv::Mat seen = turnedFrame(frame, edge);
            const std::vector<OrientedMarker> found = detect(seen);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].id, 433);
            MarkerQuad truth;
            for (int k = 0; k < 4; ++k) truth[k] = turnedPoint(square[k], frame.size(), edge);
            EXPECT_LE(worstCornerError(found[0], truth), g.maxCornerError);
        }
    }
}

// Cut by the frame's edge, along a side or across a corner: read while each side shows some of
// its border, its corners beyond the frame where the sides it shows put them; refused, never
// misread, when too much of it is gone.
TEST(FrameEdgeDetection, ReadsMarkersCutByTheFramesEdgeAndNeverMisreadsThem) {
    const struct {
        const char* what;
        cv::Point2f centre;
        float turn;
        bool read;
    } cases[] = {
        {"a sliver of the border outside", {36.0f, 180.3f}, 0.0f, true},
        // With no border cell of a side in the frame, nothing tells where that side is: a square
        // guessed a row of cells off would read the code's rows shifted as another valid code.
        {"one side's border row outside", {28.0f, 175.6f}, 3.0f, false},
        {"a corner outside", {40.0f, 180.3f}, 45.0f, true},
        {"a corner at the bottom outside", {320.4f, 330.0f}, 40.0f, true},
        {"half of it outside", {0.0f, 180.3f}, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MarkerQuad truth = borderCorners(c.centre, 84.0f, c.turn);
        const std::vector<OrientedMarker> found = detect(photographed(600, truth, 7));
        for (const OrientedMarker& marker : found) EXPECT_EQ(marker.id, 600) << "a wrong id";
        if (!c.read) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_LE(cv::norm(found[0].center() - c.centre), 0.05 * 84.0);
    }
}

// A square seen only in part can be guessed in more ways, so it must be printed clearly: under
// a veil of light that leaves ink and paper close (a dim patch of a photograph looks like that),
// the whole marker is read and the one that the frame's edge cuts is refused.
TEST(FrameEdgeDetection, ReadsAWashedOutMarkerOnlyWhenItIsWhollyInTheFrame) {
    const struct {
        const char* what;
        cv::Point2f centre;
        bool read;
    } cases[] = {{"whole", {120.0f, 180.3f}, true}, {"a corner outside", {40.0f, 180.3f}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MarkerQuad truth = borderCorners(c.centre, 84.0f, 45.0f);
        cv::Mat washedOut;
        photographed(600, truth, 7).convertTo(washedOut, -1, 0.15, 40.0);
        const std::vector<OrientedMarker> found = detect(washedOut);
        ASSERT_EQ(found.size(), c.read ? 1u : 0u);
        if (c.read) {
            EXPECT_EQ(found[0].id, 600);
        }
    }
}
