// The printed marker picture, and pasting it into a frame where its border should appear.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "marker_image.h"

using namespace arv::detail;

namespace {

// The picture at one pixel a cell: white margin, black border, then the code.
cv::Mat cellLayout(int id) {
    cv::Mat bordered;
    cv::copyMakeBorder(bitGridForIdentifier(id) * 255, bordered, 1, 1, 1, 1, cv::BORDER_CONSTANT,
                       cv::Scalar(0));
    cv::Mat layout;
    cv::copyMakeBorder(bordered, layout, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(255));
    return layout;
}

}  // namespace

TEST(MarkerImage, DrawsMarginBorderAndCodeCells) {
    const struct {
        int id;
        int cellPixels;
    } cases[] = {{0, 1}, {433, 3}, {77, 8}, {1000, 5}, {1023, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << ", cells of " << c.cellPixels);
        const cv::Mat image = drawMarkerImage(c.id, c.cellPixels);
        ASSERT_EQ(image.size(), cv::Size(9, 9) * c.cellPixels);
        ASSERT_EQ(image.type(), CV_8UC1);
        cv::Mat expected;
        cv::resize(cellLayout(c.id), expected, image.size(), 0, 0, cv::INTER_NEAREST);
        EXPECT_EQ(cv::countNonZero(image != expected), 0);
    }
}

TEST(MarkerImage, OrientableWhenNoTurnOfItsCodeIsValid) {
    const struct {
        int id;
        bool orientable;
    } cases[] = {
        {1023, false},  // every row 01110: a half turn gives the same code
        {0, true},      // every row 10000: turned, the top row is all white, not a valid row
        {433, true},
        {77, true},
    };
    for (const auto& c : cases) EXPECT_EQ(isOrientableMarker(c.id), c.orientable) << c.id;
}

TEST(MarkerImage, PrintedEdgeLiesOneCellOutsideTheBorder) {
    // A border of 7 cells of 10 pixels, axis-aligned.
    const MarkerQuad border = {{{100, 50}, {170, 50}, {170, 120}, {100, 120}}};
    const MarkerQuad expected = {{{90, 40}, {180, 40}, {180, 130}, {90, 130}}};
    const MarkerQuad edge = printedEdgeAroundBorder(border);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(edge[k].x, expected[k].x, 1e-3) << k;
        EXPECT_NEAR(edge[k].y, expected[k].y, 1e-3) << k;
    }
}

// Pasted under a turn and a perspective, the marker's border lands on the corners asked for:
// undoing that warp recovers every cell of the picture, margin included.
TEST(MarkerImage, PastedMarkerShowsItsCellsWhereTheBorderWasAsked) {
    constexpr int kCell = 12;
    const MarkerQuad borders[] = {
        {{{200, 60}, {300, 80}, {290, 190}, {180, 170}}},  // turned, uneven sides
        {{{120, 100}, {230, 60}, {260, 220}, {90, 200}}},  // one side much shorter
    };
    for (const MarkerQuad& border : borders) {
        SCOPED_TRACE(testing::Message() << "top-left corner at " << border[0]);
        cv::Mat frame(300, 400, CV_8UC1, cv::Scalar(100));
        const cv::Mat printed = drawMarkerImage(433, 20);
        pasteMarker(frame, printed, printedEdgeAroundBorder(border));

        // The border's outer edge in a picture of kCell-pixel cells, pixel centres whole.
        const float in = kCell - 0.5f, out = 8 * kCell - 0.5f;
        const MarkerQuad borderInPicture = {{{in, in}, {out, in}, {out, out}, {in, out}}};
        cv::Mat recovered;
        cv::warpPerspective(frame, recovered,
                            cv::getPerspectiveTransform(border.data(), borderInPicture.data()),
                            cv::Size(9, 9) * kCell);
        const cv::Mat layout = cellLayout(433);
        for (int row = 0; row < 9; ++row) {
            for (int col = 0; col < 9; ++col) {
                const int centre =
                    recovered.at<uchar>(row * kCell + kCell / 2, col * kCell + kCell / 2);
                EXPECT_NEAR(centre, layout.at<uchar>(row, col), 30)
                    << "cell " << row << ", " << col;
            }
        }
    }
}
