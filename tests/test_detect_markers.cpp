// The whole detection of a frame, on drawn markers and on frames that hold none.

#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "bit_grid.h"
#include "canonical.h"
#include "detect_markers.h"

namespace {

const cv::Size kFrameSize(640, 360);

cv::Mat whiteFrame() { return cv::Mat(kFrameSize, CV_8UC1, cv::Scalar(255)); }

// Draws a code inside its one-cell black border with its top-left corner at topLeft; whatever
// falls outside the frame is cut off.
void printMarker(cv::Mat& frame, const cv::Mat& code, cv::Point topLeft, int cellPixels) {
    cv::Mat cells;
    cv::resize(code * 255, cells, {}, cellPixels, cellPixels, cv::INTER_NEAREST);
    cv::Mat marker;
    cv::copyMakeBorder(cells, marker, cellPixels, cellPixels, cellPixels, cellPixels,
                       cv::BORDER_CONSTANT, cv::Scalar(0));
    const cv::Rect inFrame = cv::Rect(topLeft, marker.size()) & cv::Rect({0, 0}, frame.size());
    marker(inFrame - topLeft).copyTo(frame(inFrame));
}

cv::Mat checkerboard(int squarePixels) {
    cv::Mat frame(kFrameSize, CV_8UC1);
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.cols; ++x)
            frame.at<uchar>(y, x) = (x / squarePixels + y / squarePixels) % 2 ? 255 : 0;
    return frame;
}

int idAt(const std::vector<Marker>& markers, cv::Point center) {
    for (const Marker& marker : markers)
        if (marker.center == center) return marker.id;
    ADD_FAILURE() << "no marker centred at " << center;
    return -2;
}

}  // namespace

TEST(DetectMarkers, ReadsPrintedMarkersAndForgetsThePreviousFrame) {
    cv::Mat frame = whiteFrame();
    printMarker(frame, bitGridForIdentifier(433), {100, 100}, 20);
    printMarker(frame, rotateBitGrid(bitGridForIdentifier(77)), {350, 60}, 16);
    printMarker(frame, cv::Mat::zeros(kBitGridSize, kBitGridSize, CV_8UC1), {480, 200}, 16);

    std::vector<Marker> markers;
    std::vector<cv::Mat> canonicalMarkers;
    detectMarkers(frame, markers, canonicalMarkers);

    // Each marker once, centred on its outer corners; the code cells' own outlines come along
    // as unreadable squares.
    EXPECT_EQ(idAt(markers, {170, 170}), 433);
    EXPECT_EQ(idAt(markers, {406, 116}), 77);
    EXPECT_EQ(idAt(markers, {536, 256}), -1);
    EXPECT_EQ(
        std::count_if(markers.begin(), markers.end(), [](const Marker& m) { return m.id >= 0; }),
        2);
    ASSERT_EQ(canonicalMarkers.size(), markers.size());
    for (const cv::Mat& image : canonicalMarkers)
        EXPECT_EQ(cv::countNonZero((image != 0) & (image != 255)), 0) << "not binarised";

    detectMarkers(whiteFrame(), markers, canonicalMarkers);
    EXPECT_TRUE(markers.empty());
    EXPECT_TRUE(canonicalMarkers.empty());
}

TEST(DetectMarkers, CopesWithFramesThatHoldNoWholeMarker) {
    cv::Mat gradient(kFrameSize, CV_8UC1);
    for (int x = 0; x < gradient.cols; ++x) gradient.col(x).setTo(x * 255 / gradient.cols);
    cv::Mat cutByEdges = whiteFrame();
    printMarker(cutByEdges, bitGridForIdentifier(433), {-40, -30}, 20);
    printMarker(cutByEdges, bitGridForIdentifier(77), {560, 250}, 20);
    printMarker(cutByEdges, bitGridForIdentifier(5), {0, 200}, 20);
    cv::Mat flushWithCorner(140, 140, CV_8UC1, cv::Scalar(255));
    printMarker(flushWithCorner, bitGridForIdentifier(433), {0, 0}, 20);

    const struct {
        const char* name;
        cv::Mat gray;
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
        std::vector<Marker> markers(1);
        std::vector<cv::Mat> canonicalMarkers(1);
        ASSERT_NO_THROW(detectMarkers(c.gray, markers, canonicalMarkers));
        if (c.noMarkers) {
            EXPECT_TRUE(markers.empty());
        }
        ASSERT_EQ(canonicalMarkers.size(), markers.size());
        for (size_t i = 0; i < markers.size(); ++i) {
            EXPECT_EQ(markers[i].corners.size(), 4u);
            EXPECT_GE(markers[i].id, -1);
            EXPECT_LE(markers[i].id, kMaxMarkerId);
            EXPECT_EQ(canonicalMarkers[i].size(), cv::Size(kCanonicalSize, kCanonicalSize));
        }
    }
}
