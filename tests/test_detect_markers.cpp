// The whole detection of a frame, on drawn markers and on frames that hold none.

#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "bit_grid.h"
#include "canonical.h"
#include "detect_markers.h"
#include "marker_image.h"

using namespace arv::detail;

namespace {

const cv::Size kFrameSize(640, 360);

cv::Mat whiteFrame() { return cv::Mat(kFrameSize, CV_8UC1, cv::Scalar(255)); }

// Prints marker id with the outer corner of its black border at borderTopLeft, turned by a
// quarter turn when asked; whatever falls outside the frame is cut off.
void printMarker(cv::Mat& frame, int id, cv::Point borderTopLeft, int cellPixels,
                 bool quarterTurn = false) {
    // The drawn image has a white margin one cell wide, so it is placed one cell up and left of
    // the border: a border at (100, 100) with cells of 20 pixels puts the image at (80, 80).
    cv::Mat marker = drawMarkerImage(id, cellPixels);
    if (quarterTurn) cv::rotate(marker, marker, cv::ROTATE_90_CLOCKWISE);
    const cv::Point topLeft = borderTopLeft - cv::Point(cellPixels, cellPixels);
    const cv::Rect inFrame = cv::Rect(topLeft, marker.size()) & cv::Rect({0, 0}, frame.size());
    // Subtracting topLeft turns the visible part into the marker's own coordinates. For a border
    // at (-40, -30) with cells of 20 the image starts at (-60, -50), so copying begins at its
    // pixel (60, 50).
    marker(inFrame - topLeft).copyTo(frame(inFrame));
}

cv::Mat checkerboard(int squarePixels) {
    cv::Mat frame(kFrameSize, CV_8UC1);
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.cols; ++x)
            frame.at<uchar>(y, x) = (x / squarePixels + y / squarePixels) % 2 ? 255 : 0;
    return frame;
}

// Centres are compared exactly. The -2 returned on failure is neither an id nor the -1 of an
// unread square, so the caller's own check fails as well.
int idAt(const std::vector<Marker>& markers, cv::Point center) {
    for (const Marker& marker : markers)
        if (marker.center == center) return marker.id;
    ADD_FAILURE() << "no marker centred at " << center;
    return -2;
}

}  // namespace

TEST(DetectMarkers, ReadsPrintedMarkersAndForgetsThePreviousFrame) {
    cv::Mat frame = whiteFrame();
    printMarker(frame, 433, {100, 100}, 20);
    printMarker(frame, 77, {350, 60}, 16, true);
    // A black square as large as a marker's border with cells of 16 pixels but without a code: it
    // must be found and stay unread.
    cv::rectangle(frame, cv::Rect(480, 200, 7 * 16, 7 * 16), cv::Scalar(0), cv::FILLED);

    std::vector<Marker> markers;
    std::vector<cv::Mat> canonicalMarkers;
    detectMarkers(frame, markers, canonicalMarkers);

    // Each marker once, centred on its outer corners; the code cells' own outlines come along
    // as unreadable squares.
    EXPECT_EQ(idAt(markers, {170, 170}), 433);
    EXPECT_EQ(idAt(markers, {406, 116}), 77);
    EXPECT_EQ(idAt(markers, {536, 256}), -1);
    const auto recognised =
        std::count_if(markers.begin(), markers.end(), [](const Marker& m) { return m.id >= 0; });
    // Only the two printed ids may be recognised; an id read from the black square or from a code
    // cell would raise the count.
    EXPECT_EQ(recognised, 2);
    ASSERT_EQ(canonicalMarkers.size(), markers.size());
    for (const cv::Mat& image : canonicalMarkers)
        EXPECT_EQ(cv::countNonZero((image != 0) & (image != 255)), 0) << "not binarised";

    // The same vectors are passed again on purpose, as results left from the first frame would
    // show.
    detectMarkers(whiteFrame(), markers, canonicalMarkers);
    EXPECT_TRUE(markers.empty());
    EXPECT_TRUE(canonicalMarkers.empty());
}

TEST(DetectMarkers, CopesWithFramesThatHoldNoWholeMarker) {
    cv::Mat gradient(kFrameSize, CV_8UC1);
    // The values run from 0 to 254 over 640 columns, so neighbouring columns differ by at most one
    // level.
    for (int x = 0; x < gradient.cols; ++x) gradient.col(x).setTo(x * 255 / gradient.cols);
    cv::Mat cutByEdges = whiteFrame();
    printMarker(cutByEdges, 433, {-40, -30}, 20);
    printMarker(cutByEdges, 77, {560, 250}, 20);
    // Here the border itself is whole and touches the left edge; only the white margin is cut off.
    printMarker(cutByEdges, 5, {0, 200}, 20);
    // The frame is exactly as large as the border, 7 * 20 = 140 pixels, so no white is left around
    // it.
    cv::Mat flushWithCorner(140, 140, CV_8UC1, cv::Scalar(255));
    printMarker(flushWithCorner, 433, {0, 0}, 20);

    const struct {
        const char* name;
        cv::Mat gray;
        // False sets no expectation about the number of markers; those cases only check that the
        // results are well formed.
        bool noMarkers;
    } cases[] = {
        {"empty", cv::Mat(), true},
        {"1x1", cv::Mat(1, 1, CV_8UC1, cv::Scalar(0)), true},
        {"640x1", cv::Mat(1, 640, CV_8UC1, cv::Scalar(30)), true},
        {"uniform", cv::Mat(kFrameSize, CV_8UC1, cv::Scalar(128)), true},
        {"smooth gradient, no contours", gradient, true},
        {"checkerboard of 57600 squares", checkerboard(2), false},
        {"checkerboard of 25-pixel squares", checkerboard(25), false},
        {"markers cut by the frame edges", cutByEdges, false},
        {"marker flush with the frame corner", flushWithCorner, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both vectors start with a stale element, so a detection that returned early without
        // clearing them would fail the cases without markers.
        std::vector<Marker> markers(1);
        std::vector<cv::Mat> canonicalMarkers(1);
        ASSERT_NO_THROW(detectMarkers(c.gray, markers, canonicalMarkers));
        if (c.noMarkers) {
            EXPECT_TRUE(markers.empty());
        }
        // Fatal, because the loop below uses one index for both vectors.
        ASSERT_EQ(canonicalMarkers.size(), markers.size());
        for (size_t i = 0; i < markers.size(); ++i) {
            EXPECT_EQ(markers[i].corners.size(), 4u);
            EXPECT_GE(markers[i].id, -1);
            EXPECT_LE(markers[i].id, kMaxMarkerId);
            EXPECT_EQ(canonicalMarkers[i].size(), cv::Size(kCanonicalSize, kCanonicalSize));
        }
    }
}
