// The robust detection measured against markers pasted into frames at known places: ids,
// sub-pixel corners in printed order, rotations, refusals of what is not a marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <tuple>
#include <vector>

#include "bit_grid.h"
#include "cell_sampling.h"
#include "detect_markers_robust.h"
#include "frame_detection.h"
#include "identify.h"
#include "marker_layout.h"
#include "support/printed_scenes.h"

using namespace arv;
using namespace arv::detail;

namespace {

std::vector<OrientedMarker> detect(const cv::Mat& gray) {
    std::vector<OrientedMarker> markers;
    detectMarkersRobust(gray, gray.size(), markers);
    return markers;
}

double worstCornerError(const OrientedMarker& marker, const MarkerQuad& truth) {
    double worst = 0.0;
    for (int k = 0; k < 4; ++k) worst = std::max(worst, cv::norm(marker.corners[k] - truth[k]));
    return worst;
}

// The one marker found, which must be id with its corners, in printed order, near truth.
void expectOnly(const std::vector<OrientedMarker>& markers, int id, const MarkerQuad& truth,
                double maxCornerError) {
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].id, id);
    EXPECT_LE(worstCornerError(markers[0], truth), maxCornerError)
        << "corners "
        << cv::Mat(std::vector<cv::Point2f>(markers[0].corners.begin(), markers[0].corners.end()))
        << " for " << cv::Mat(std::vector<cv::Point2f>(truth.begin(), truth.end()));
}

cv::Mat frameWith(int id, const MarkerQuad& border, uint64_t seed, double ground = 128.0) {
    cv::Mat frame = texturedBackground(seed, ground);
    pasteOnBorder(frame, printedMarker(id), border);
    return photograph(frame);
}

// The id that a marker's mirror image reads as: a mirror (with a half turn if it is a mirror
// left to right) shows the code's rows in reverse order, each row a valid word still.
int mirroredId(int id) {
    cv::Mat flipped;
    cv::flip(bitGridForIdentifier(id), flipped, 0);
    return bitGridIdentifier(flipped);
}

int validTurns(int id) {
    cv::Mat grid = bitGridForIdentifier(id);
    int valid = 0;
    for (int turn = 0; turn < 4; ++turn, grid = rotateBitGrid(grid))
        valid += bitGridDistance(grid) == 0;
    return valid;
}

}  // namespace

// From the smallest size the mode is for up to large markers, at turns between the quarter
// turns; centres between pixels so that the corners are measured, not rounded.
TEST(RobustDetection, ReadsMarkersFromSixteenPixelsUpWithSubPixelCornersInPrintedOrder) {
    const struct {
        float side;
        double maxCornerError;
    } sizes[] = {{16, 0.6}, {19, 0.5}, {23, 0.5}, {28, 0.4}, {40, 0.3}, {80, 0.25}, {160, 0.25}};
    const float turns[] = {0, 17, 102, 200, 291};
    int id = 5;
    for (const auto& size : sizes) {
        for (float turn : turns) {
            id = (id * 37 + 11) % (kMaxMarkerId + 1);
            SCOPED_TRACE(testing::Message()
                         << "id " << id << ", side " << size.side << ", turn " << turn);
            const MarkerQuad truth = borderCorners({320.3f, 180.6f}, size.side, turn);
            const std::vector<OrientedMarker> found = detect(frameWith(id, truth, id));
            ASSERT_NO_FATAL_FAILURE(expectOnly(found, id, truth, size.maxCornerError));
            if (validTurns(id) == 1) {
                EXPECT_EQ(found[0].rotation, static_cast<int>(std::lround(turn / 90.0)) % 4);
            }
        }
    }
}

// Seen at a steep angle the far side shrinks to a third of the near one.
TEST(RobustDetection, ReadsSteepMarkers) {
    for (float topScale : {0.6f, 0.45f, 0.34f}) {
        for (float turn : {0.0f, 60.0f, 150.0f, 250.0f}) {
            SCOPED_TRACE(testing::Message() << "top scale " << topScale << ", turn " << turn);
            const MarkerQuad truth = borderCorners({300.4f, 170.7f}, 90, turn, topScale);
            expectOnly(detect(frameWith(433, truth, 3)), 433, truth, 0.35);
        }
    }
}

// On ground darker than the paper, the paper's edge outlines a square of its own around the
// marker; it must never be reported in place of the marker's black square.
TEST(RobustDetection, ReadsSmallMarkersOnDarkGroundByTheirBlackSquare) {
    for (float side : {30.0f, 40.0f, 50.0f}) {
        for (float turn = 0; turn < 360; turn += 30) {
            SCOPED_TRACE(testing::Message() << "side " << side << ", turn " << turn);
            const MarkerQuad truth = borderCorners({320.6f, 180.2f}, side, turn);
            expectOnly(detect(frameWith(600, truth, 9, 30.0)), 600, truth, 0.4);
        }
    }
}

// Sources wider than the processing frame are measured at their own resolution and reported in
// processing-frame pixels: a marker 60 pixels across in a 1920-wide frame is 20 at 640.
TEST(RobustDetection, MeasuresWideSourcesAtTheirOwnResolution) {
    const cv::Size source(1920, 1080);
    const MarkerQuad truth = borderCorners({700.5f, 500.3f}, 60, 25);
    cv::Mat grey = texturedBackground(4, 128.0, source);
    pasteOnBorder(grey, printedMarker(77), truth);
    cv::Mat frame;
    cv::cvtColor(photograph(grey, 1.5), frame, cv::COLOR_GRAY2BGR);

    FrameDetection found;
    findMarkersInFrame(frame, {DetectionMode::Robust}, found);
    ASSERT_EQ(found.resized.size(), cv::Size(640, 360));
    MarkerQuad scaled;
    for (int k = 0; k < 4; ++k)
        scaled[k] = (truth[k] + cv::Point2f(0.5f, 0.5f)) / 3.0f - cv::Point2f(0.5f, 0.5f);
    expectOnly(found.oriented, 77, scaled, 0.1);
}

// A coarse source is enlarged to the processing frame, where a small marker's cells are a few
// soft pixels wide: the cells beside each edge (the code behind the border, the ground beyond the
// margin) reach into its step, and on dark ground would pull its half-rise inwards. Corners from
// ten markers on dark and on light ground, 26 pixels across once enlarged.
TEST(RobustDetection, PlacesTheCornersOfSmallMarkersFromACoarseSource) {
    const cv::Size source(320, 180);
    std::vector<double> errors;
    for (const double ground : {60.0, 150.0}) {
        for (const float turn : {0.0f, 17.0f, 102.0f, 200.0f, 291.0f}) {
            SCOPED_TRACE(testing::Message() << "ground " << ground << ", turn " << turn);
            const MarkerQuad truth = borderCorners({160.3f, 90.6f}, 13.0f, turn);
            cv::Mat grey = texturedBackground(6, ground, source);
            pasteOnBorder(grey, printedMarker(290), truth);
            cv::Mat frame;
            cv::cvtColor(photograph(grey), frame, cv::COLOR_GRAY2BGR);
            FrameDetection found;
            findMarkersInFrame(frame, {DetectionMode::Robust}, found);
            ASSERT_EQ(found.oriented.size(), 1u);
            EXPECT_EQ(found.oriented[0].id, 290);
            for (int k = 0; k < 4; ++k) {
                const cv::Point2f enlarged =
                    (truth[k] + cv::Point2f(0.5f, 0.5f)) * 2.0f - cv::Point2f(0.5f, 0.5f);
                errors.push_back(cv::norm(found.oriented[0].corners[k] - enlarged));
            }
        }
    }
    // A few corners where the code's cells run along a side are less sure; the half-rises put
    // the middle one at a third of a pixel.
    std::sort(errors.begin(), errors.end());
    EXPECT_LE(errors.back(), 1.0);
    EXPECT_LE(errors[errors.size() / 2], 0.26);
}

// What the viewer draws from: integer corners and centre rounded from the sub-pixel ones, and
// transforms that set the marker upright in its canonical square.
TEST(RobustDetection, PerFrameStepGivesTheViewerUprightRecords) {
    const MarkerQuad truth = borderCorners({650.2f, 300.7f}, 150, 120);
    cv::Mat grey = texturedBackground(6, 128.0, {1280, 720});
    pasteOnBorder(grey, printedMarker(433), truth);
    cv::Mat frame;
    cv::cvtColor(photograph(grey), frame, cv::COLOR_GRAY2BGR);

    FrameDetection found;
    findMarkersInFrame(frame, {DetectionMode::Robust}, found);
    ASSERT_EQ(found.oriented.size(), 1u);
    ASSERT_EQ(found.markers.size(), 1u);
    EXPECT_TRUE(found.canonicalMarkers.empty()) << "codes are read from the source itself";
    const OrientedMarker& oriented = found.oriented[0];
    const Marker& marker = found.markers[0];
    EXPECT_EQ(marker.id, 433);
    EXPECT_EQ(marker.center, cv::Point(cvRound(oriented.center().x), cvRound(oriented.center().y)));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(marker.corners[k],
                  cv::Point(cvRound(oriented.corners[k].x), cvRound(oriented.corners[k].y)));

    cv::Mat grey640, canonical;
    cv::cvtColor(found.resized, grey640, cv::COLOR_BGR2GRAY);
    cv::warpPerspective(grey640, canonical, marker.toCanonical, cv::Size(100, 100));
    cv::threshold(canonical, canonical, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    EXPECT_EQ(bitGridIdentifier(readBitGrid(canonical)), 433) << "the canonical image is upright";
}

// A grey frame (a grey camera's, a picture read as grey) is searched as its colour version is,
// in both modes.
TEST(RobustDetection, PerFrameStepReadsGreyFramesAsTheirColourVersions) {
    cv::Mat grey = texturedBackground(8, 128.0, {1280, 720});
    pasteOnBorder(grey, printedMarker(433), borderCorners({650.2f, 300.7f}, 150, 20));
    grey = photograph(grey);
    cv::Mat colour;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    for (const DetectionMode mode : {DetectionMode::Contour, DetectionMode::Robust}) {
        FrameDetection fromGrey, fromColour;
        ASSERT_TRUE(findMarkersInFrame(grey, {mode}, fromGrey));
        ASSERT_TRUE(findMarkersInFrame(colour, {mode}, fromColour));
        EXPECT_EQ(fromGrey.resized.type(), CV_8UC1);
        ASSERT_EQ(fromGrey.markers.size(), fromColour.markers.size());
        for (size_t i = 0; i < fromGrey.markers.size(); ++i) {
            EXPECT_EQ(fromGrey.markers[i].id, fromColour.markers[i].id);
            EXPECT_EQ(fromGrey.markers[i].corners, fromColour.markers[i].corners);
        }
        EXPECT_TRUE(std::any_of(fromGrey.markers.begin(), fromGrey.markers.end(),
                                [](const Marker& marker) { return marker.id == 433; }));
    }
}

// Squares that look like markers at a glance but break what a printed marker is: each is
// refused, while the same scene with the intact marker is read.
TEST(RobustDetection, RefusesWhatIsNotAPrintedMarker) {
    const MarkerQuad border = borderCorners({320.4f, 180.3f}, 100, 10);
    const cv::Mat intact = printedMarker(433);
    const int cell = intact.cols / kMarkerImageCells;
    const auto cellRect = [&](int row, int col) {
        return cv::Rect(col * cell, row * cell, cell, cell);
    };
    std::vector<std::pair<std::string, cv::Mat>> tampered;
    cv::Mat whiteBorderCell = intact.clone();
    whiteBorderCell(cellRect(1, 4)).setTo(225);
    tampered.emplace_back("a white cell in the black border", whiteBorderCell);
    cv::Mat greyBorder = intact.clone();
    for (int k = 1; k < 8; ++k) {
        greyBorder(cellRect(1, k)).setTo(150), greyBorder(cellRect(7, k)).setTo(150);
        greyBorder(cellRect(k, 1)).setTo(150), greyBorder(cellRect(k, 7)).setTo(150);
    }
    tampered.emplace_back("a border much lighter than the code's ink", greyBorder);
    cv::Mat inverted = 260 - intact;
    tampered.emplace_back("light and dark swapped", inverted);
    const cv::Rect blackSquare(cell, cell, 7 * cell, 7 * cell);
    cv::Mat noMargin(intact.size(), CV_8UC1, cv::Scalar(35));
    intact(blackSquare).copyTo(noMargin(blackSquare));
    tampered.emplace_back("no paper around the border", noMargin);

    ASSERT_EQ(detect(frameWith(433, border, 2)).size(), 1u);
    for (const auto& [what, printed] : tampered) {
        SCOPED_TRACE(what);
        cv::Mat frame = texturedBackground(2);
        pasteOnBorder(frame, printed, border);
        EXPECT_TRUE(detect(photograph(frame)).empty());
    }
    for (uint64_t seed : {1, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "clutter " << seed);
        EXPECT_TRUE(detect(photograph(clutter(seed))).empty());
    }
}

// The first look at a rough outline, before its edges are measured: a print's border ring is
// darker than its margin, and its code shows white cells. A dark blob on paper, the same outline
// with the code inked over, shows none and is turned away.
TEST(RobustDetection, FirstLookWantsWhiteCodeCellsInsideTheDarkRing) {
    const MarkerQuad border = borderCorners({320.4f, 180.3f}, 60, 10);
    const cv::Mat marker = printedMarker(433);
    const int cell = marker.cols / kMarkerImageCells;
    cv::Mat blob = marker.clone();
    blob(cv::Rect(2 * cell, 2 * cell, 5 * cell, 5 * cell)).setTo(marker.at<uchar>(cell, cell));
    for (const auto& [what, printed, promising] :
         {std::tuple{"a marker", marker, true}, std::tuple{"a dark blob", blob, false}}) {
        SCOPED_TRACE(what);
        cv::Mat frame = texturedBackground(2);
        pasteOnBorder(frame, printed, border);
        EXPECT_EQ(darkRingInLightRing(photograph(frame), border, 12.0f, 0.5f), promising);
    }
}

// Seen nearly edge-on, 75 and 80 degrees from the line of sight: the square foreshortened to a
// quarter and a sixth of its width, its cells three to five pixels deep.
TEST(RobustDetection, ReadsMarkersSeenNearlyEdgeOn) {
    const cv::Point2f centre(320.4f, 180.3f);
    for (float tilt : {75.0f, 80.0f}) {
        for (float turn : {0.0f, 30.0f, 95.0f}) {
            SCOPED_TRACE(testing::Message() << "tilt " << tilt << ", turn " << turn);
            const float half = 70.0f,
                        depth = half * std::cos(tilt * static_cast<float>(CV_PI) / 180);
            const float c = std::cos(turn * static_cast<float>(CV_PI) / 180);
            const float s = std::sin(turn * static_cast<float>(CV_PI) / 180);
            MarkerQuad truth;
            const cv::Point2f local[4] = {
                {-half, -depth}, {half, -depth}, {half, depth}, {-half, depth}};
            for (int k = 0; k < 4; ++k)
                truth[k] = centre + cv::Point2f(c * local[k].x - s * local[k].y,
                                                s * local[k].x + c * local[k].y);
            expectOnly(detect(frameWith(433, truth, 4)), 433, truth, 0.5);
        }
    }
}

// A dark stripe of the background that reaches the marker joins its black square through
// whatever dark crosses the paper margin: read all the same while that bridge is thin.
TEST(RobustDetection, ReadsMarkersJoinedToSomethingDarkAcrossTheirMargin) {
    const MarkerQuad border = borderCorners({320.4f, 180.3f}, 98, 0);
    for (int bridge : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "a bridge " << bridge << " px wide");
        cv::Mat frame = texturedBackground(5);
        pasteOnBorder(frame, printedMarker(433), border);
        cv::rectangle(frame, cv::Rect(120, 150, 130, 60), cv::Scalar(35), cv::FILLED);
        cv::rectangle(frame, cv::Rect(245, 170, 30, bridge), cv::Scalar(35), cv::FILLED);
        expectOnly(detect(photograph(frame)), 433, border, 0.3);
    }
}

// Corners run from the printed top-left clockwise, whichever way the marker is turned; a
// mirror image reads as the code it shows, its corners still clockwise in the image.
TEST(RobustDetection, OrdersCornersFromThePrintedTopLeftUnderEveryTurnAndMirror) {
    const int id = 600;
    ASSERT_EQ(validTurns(id), 1);
    ASSERT_EQ(validTurns(mirroredId(id)), 1);
    for (int quarter = 0; quarter < 4; ++quarter) {
        for (float offset : {-20.0f, 0.0f, 20.0f}) {
            const float turn = 90.0f * quarter + offset;
            SCOPED_TRACE(testing::Message() << "turn " << turn);
            const MarkerQuad truth = borderCorners({310.7f, 190.2f}, 70, turn);
            const std::vector<OrientedMarker> found = detect(frameWith(id, truth, quarter + 1));
            ASSERT_NO_FATAL_FAILURE(expectOnly(found, id, truth, 0.3));
            EXPECT_EQ(found[0].rotation, quarter);
            EXPECT_FALSE(found[0].symmetric);

            for (int flipCode : {0, 1}) {
                SCOPED_TRACE(flipCode == 0 ? "mirrored top to bottom" : "mirrored left to right");
                cv::Mat mirrored;
                cv::flip(printedMarker(id), mirrored, flipCode);
                cv::Mat frame = texturedBackground(quarter + 1);
                pasteOnBorder(frame, mirrored, truth);
                // Left to right is top to bottom and a half turn: the printed top-left of the
                // code it shows is two corners on.
                const int start = flipCode == 0 ? 0 : 2;
                const MarkerQuad shown = {truth[start], truth[(start + 1) % 4],
                                          truth[(start + 2) % 4], truth[(start + 3) % 4]};
                expectOnly(detect(photograph(frame)), mirroredId(id), shown, 0.3);
            }
        }
    }
}

// A code that reads validly in several orientations is flagged, and named by the smallest id it
// reads as whichever way it is turned: here its own, the smallest id with such a code.
TEST(RobustDetection, FlagsCodesThatReadInMoreThanOneOrientation) {
    int symmetricId = 0;
    while (validTurns(symmetricId) < 2) ++symmetricId;
    for (float turn : {5.0f, 95.0f, 185.0f, 275.0f}) {
        SCOPED_TRACE(testing::Message() << "id " << symmetricId << ", turn " << turn);
        const std::vector<OrientedMarker> found =
            detect(frameWith(symmetricId, borderCorners({320.2f, 180.9f}, 80, turn), 8));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].symmetric);
        EXPECT_EQ(found[0].id, symmetricId);
    }
}

// A code cell that cannot be read is unknown, not a wrong bit: the marker is still named, with
// the count of unknown cells, while every row has few enough of them (two); past that it is
// refused, and it is never named wrongly. Here cells are covered in white as a highlight too
// small to light its neighbours saturates them: each covered cell is unknown (ink or paper
// under it), and the cells around it, which no glow lights, are read.
TEST(RobustDetection, NamesMarkersWithUnknownCellsUntilTooFewAreKnown) {
    const MarkerQuad border = borderCorners({320.4f, 180.3f}, 120, 10);
    const int id = 433;
    const int cell = printedMarker(id).cols / kMarkerImageCells;
    constexpr int kRefused = -1;
    const struct {
        std::vector<cv::Point> cells;  // (row, column) of the code, in the order covered
        std::vector<int> erased;       // the unknown code cells after each, or kRefused
    } orders[] = {
        // The code's corners, one after another, then its middle: two unknown cells in the first
        // and last rows, then one in the middle row too.
        {{{0, 0}, {4, 4}, {0, 4}, {4, 0}, {2, 2}}, {1, 2, 3, 4, 5}},
        // Across the middle row: one, two, then three unknown cells in it.
        {{{2, 0}, {2, 1}, {2, 3}}, {1, 2, kRefused}},
    };
    for (const auto& order : orders) {
        cv::Mat printed = printedMarker(id);
        for (size_t covered = 1; covered <= order.cells.size(); ++covered) {
            const cv::Point codeCell = order.cells[covered - 1];
            const int row = codeCell.x + kCodeOrigin, col = codeCell.y + kCodeOrigin;
            printed(cv::Rect(col * cell, row * cell, cell, cell)).setTo(255);
            cv::Mat frame = texturedBackground(2);
            pasteOnBorder(frame, printed, border);
            const std::vector<OrientedMarker> found = detect(photograph(frame));
            SCOPED_TRACE(testing::Message() << covered << " cells covered");
            const int erased = order.erased[covered - 1];
            if (erased == kRefused) {
                EXPECT_TRUE(found.empty());
                continue;
            }
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].id, id);
            EXPECT_EQ(found[0].erased, erased);
        }
    }
}
