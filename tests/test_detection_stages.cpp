// The detection stages from the grey frame to the canonical marker images, each on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "candidates.h"
#include "canonical.h"
#include "contours.h"
#include "dark_quads.h"
#include "marker.h"
#include "near_duplicates.h"
#include "outer_outlines.h"

using namespace arv::detail;

namespace {

using Corners = std::vector<cv::Point>;

Corners rectangleCorners(int x, int y, int width, int height) {
    return {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
}

Marker markerWithCorners(Corners corners) {
    Marker marker;
    marker.corners = std::move(corners);
    return marker;
}

// Every pixel along the edges of a polygon, in order, as the contour search lists a boundary.
Contour outline(const Corners& vertices) {
    Contour contour;
    for (size_t i = 0; i < vertices.size(); ++i) {
        cv::LineIterator line(vertices[i], vertices[(i + 1) % vertices.size()]);
        for (int k = 0; k + 1 < line.count; ++k, ++line) contour.push_back(line.pos());
    }
    return contour;
}

// Indices of the candidates with these corners that duplicate removal keeps, in their order.
std::vector<int> survivors(const std::vector<Corners>& candidateCorners) {
    std::vector<Marker> candidates;
    for (const Corners& corners : candidateCorners) {
        candidates.push_back(markerWithCorners(corners));
        candidates.back().id = static_cast<int>(candidates.size()) - 1;
    }
    std::vector<Marker> result(1);  // left over from an earlier frame
    removeNearDuplicates(candidates, result);
    std::vector<int> indices;
    for (const Marker& kept : result) indices.push_back(kept.id);
    return indices;
}

}  // namespace

TEST(MarkerCenter, IsTheMeanOfTheCornersRoundedHalfToEven) {
    const struct {
        Corners corners;
        cv::Point center;
    } cases[] = {
        {{{10, 10}, {20, 10}, {20, 21}, {10, 21}}, {15, 16}},  // y: 15.5 goes up to the even 16
        {rectangleCorners(0, 0, 3, 3), {2, 2}},                // 1.5 goes up to 2
        {rectangleCorners(0, 0, 5, 5), {2, 2}},                // 2.5 goes down to 2
    };
    for (const auto& c : cases) {
        Marker marker = markerWithCorners(c.corners);
        marker.updateCenter();
        EXPECT_EQ(marker.center, c.center) << "corner 2 at " << c.corners[2];
    }
}

// The overlay and the model placement rely on copies in the marker lists seeing the same
// transform elements as the marker they were copied from.
TEST(MarkerCopy, SharesTransformElementsButOwnsItsCorners) {
    Marker original = markerWithCorners(rectangleCorners(0, 0, 10, 10));
    original.toCanonical = cv::Mat::eye(3, 3, CV_64F);
    original.fromCanonical = cv::Mat::eye(3, 3, CV_64F);

    Marker copy(original);
    copy.fromCanonical.at<double>(0, 2) = 5.0;
    // A new matrix; assigning an expression such as Mat::zeros would write into the shared one.
    copy.toCanonical = cv::Mat(3, 3, CV_64F, cv::Scalar(0));
    copy.corners[0] = {7, 7};

    EXPECT_EQ(original.fromCanonical.at<double>(0, 2), 5.0);
    EXPECT_EQ(original.toCanonical.at<double>(0, 0), 1.0);
    EXPECT_EQ(original.corners[0], cv::Point(0, 0));
}

TEST(BinarizeFrame, MarksPixelsAtLeastSevenBelowTheirGaussianMean) {
    // A single darker pixel on a flat field of 100 pulls the 7x7 Gaussian mean at its own place
    // down to 99 (for a depth of 7 or 8), so 92 lies exactly 7 below its mean and 93 only 6.
    const struct {
        uchar dot;
        uchar expected;
    } cases[] = {{92, 255}, {93, 0}};
    for (const auto& c : cases) {
        cv::Mat gray(21, 21, CV_8UC1, cv::Scalar(100));
        gray.at<uchar>(10, 10) = c.dot;
        cv::Mat bw;
        binarizeFrame(gray, bw);
        ASSERT_EQ(bw.type(), CV_8UC1);
        EXPECT_EQ(bw.at<uchar>(10, 10), c.expected) << "dot " << int(c.dot);
        EXPECT_EQ(cv::countNonZero(bw), c.expected ? 1 : 0) << "dot " << int(c.dot);
    }
}

TEST(BinarizeFrame, EmptyFrameGivesAnEmptyImage) {
    cv::Mat bw(10, 10, CV_8UC1, cv::Scalar(255));
    binarizeFrame(cv::Mat(), bw);
    EXPECT_TRUE(bw.empty());
}

TEST(ExtractContours, UniformFrameEmptiesTheList) {
    const cv::Mat gray(360, 640, CV_8UC1, cv::Scalar(128));
    cv::Mat bw;
    binarizeFrame(gray, bw);
    std::vector<Contour> contours(3, outline(rectangleCorners(0, 0, 60, 60)));
    extractContours(bw, contours, 100);
    EXPECT_TRUE(contours.empty());
}

TEST(ExtractContours, KeepsEveryBoundaryLongerThanTheBound) {
    // A filled w x h rectangle has a boundary of 2(w - 1) + 2(h - 1) pixels; clearing one corner
    // pixel cuts that corner diagonally and takes one pixel off.
    auto filled = [](cv::Rect rectangle, bool cutCorner) {
        cv::Mat bw = cv::Mat::zeros(80, 80, CV_8UC1);
        bw(rectangle).setTo(255);
        if (cutCorner) bw.at<uchar>(rectangle.y, rectangle.x) = 0;
        return bw;
    };
    cv::Mat ring = filled({10, 10, 52, 52}, false);
    ring(cv::Rect(20, 20, 32, 32)).setTo(0);
    struct {  // not const: the search may write into bw
        const char* name;
        cv::Mat bw;
        int bound;
        std::vector<size_t> keptLengths;
    } cases[] = {
        {"100 points at bound 100", filled({10, 10, 26, 26}, false), 100, {}},
        {"100 points at bound 99", filled({10, 10, 26, 26}, false), 99, {100}},
        {"101 points at bound 100", filled({10, 10, 26, 27}, true), 100, {101}},
        {"ring: hole and outer boundary", ring, 100, {128, 204}},
    };
    for (auto& c : cases) {
        std::vector<Contour> contours;
        extractContours(c.bw, contours, c.bound);
        std::vector<size_t> lengths;
        for (const Contour& contour : contours) lengths.push_back(contour.size());
        EXPECT_EQ(lengths, c.keptLengths) << c.name;
    }
}

TEST(FindCandidates, AppendsCornersClockwiseAfterEarlierCandidates) {
    const Corners clockwise{{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    const struct {
        Corners vertices;
        double orientation;
    } cases[] = {
        {{{10, 10}, {10, 50}, {50, 50}, {50, 10}}, -1600.0},  // corners 1 and 3 swap
        {clockwise, 1600.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cornerOrientation(c.vertices), c.orientation);
        const Corners earlier = rectangleCorners(100, 100, 5, 5);
        std::vector<Marker> candidates{markerWithCorners(earlier)};
        findCandidates({outline(c.vertices)}, candidates, 1.0f);
        ASSERT_EQ(candidates.size(), 2u);
        EXPECT_EQ(candidates[0].corners, earlier);
        EXPECT_EQ(candidates[1].corners, clockwise);
    }
}

TEST(FindCandidates, AcceptsOnlyConvexQuadrilateralsWithLongEnoughSides) {
    // The outline of a 100-pixel square has 400 points, so it is approximated within 20 pixels:
    // a spike of 19 pixels on its top side is smoothed away, one of 21 becomes a fifth vertex.
    auto squareWithSpike = [](int height) {
        Contour contour = outline(rectangleCorners(0, 0, 100, 100));
        contour[50].y = -height;
        return contour;
    };
    // Its shortest side is the closing one, from (0, 30) back to (0, 0): 900 squared pixels.
    const Contour trapezoid = outline({{0, 0}, {40, 0}, {40, 40}, {0, 30}});
    const struct {
        const char* name;
        Contour contour;
        float minSquaredSide;
        bool accepted;
    } cases[] = {
        {"triangle", outline({{10, 10}, {90, 10}, {50, 80}}), 1.0f, false},
        {"pentagon", outline({{50, 0}, {100, 40}, {80, 100}, {20, 100}, {0, 40}}), 1.0f, false},
        {"non-convex dart", outline({{0, 0}, {50, 30}, {100, 0}, {50, 100}}), 1.0f, false},
        {"spike within the accuracy", squareWithSpike(19), 1.0f, true},
        {"spike beyond the accuracy", squareWithSpike(21), 1.0f, false},
        {"unit square at the bound of 1", rectangleCorners(0, 0, 1, 1), 1.0f, true},
        {"shortest side equal to the bound", trapezoid, 900.0f, true},
        {"shortest side below the bound", trapezoid, 901.0f, false},
    };
    for (const auto& c : cases) {
        std::vector<Marker> candidates;
        findCandidates({c.contour}, candidates, c.minSquaredSide);
        EXPECT_EQ(candidates.size(), c.accepted ? 1u : 0u) << c.name;
    }
}

TEST(MeasurePerimeter, SumsThreeEdgesWithoutTheClosingOne) {
    Marker marker = markerWithCorners(rectangleCorners(0, 0, 30, 40));
    EXPECT_EQ(measurePerimeter(marker), 100.0f);
    EXPECT_EQ(marker.perimeter, 100.0f);
}

TEST(RemoveNearDuplicates, PairsCornerByCornerBelowAMeanSquaredDistanceOf100) {
    const Corners square = rectangleCorners(0, 0, 40, 40);
    auto shifted = [&](int dx, int dy) { return rectangleCorners(dx, dy, 40, 40); };
    // Both candidates have the same outline length, so of a near pair the earlier one goes.
    const struct {
        const char* name;
        Corners second;
        std::vector<int> survivors;
    } cases[] = {
        {"same corners, mean 0", square, {1}},
        {"offset (7, 7), mean 98", shifted(7, 7), {1}},
        {"offset (6, 8), mean 100", shifted(6, 8), {0, 1}},
        {"offset (10, 0), mean 100", shifted(10, 0), {0, 1}},
        {"same square from another corner, mean 1600",
         {{40, 0}, {40, 40}, {0, 40}, {0, 0}},
         {0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(survivors({square, c.second}), c.survivors) << c.name;
}

// A near B and B near C, but A not near C: every candidate with a longer near partner goes,
// even when that partner goes too, and every pair is judged, even one whose candidate has gone.
TEST(RemoveNearDuplicates, DropsEveryCandidateWithALongerNearPartner) {
    // The three-edge outline of a w x h rectangle is 2w + h.
    const Corners length100 = rectangleCorners(0, 0, 30, 40);
    const Corners length120 = rectangleCorners(-5, 5, 40, 40);
    const Corners length130 = rectangleCorners(-7, 10, 45, 40);
    EXPECT_EQ(survivors({rectangleCorners(0, 0, 40, 40), rectangleCorners(5, 5, 30, 40),
                         rectangleCorners(-2, 10, 45, 40)}),
              (std::vector<int>{0, 2}))
        << "lengths 120, 100, 130";
    EXPECT_EQ(survivors({length100, length120, length130}), std::vector<int>{2})
        << "lengths 100, 120, 130";
    EXPECT_EQ(survivors({length130, length120, length100}), std::vector<int>{0})
        << "lengths 130, 120, 100";
}

TEST(RemoveNearDuplicates, ReplacesTheResultWithCentredSurvivors) {
    std::vector<Marker> candidates{markerWithCorners({{10, 10}, {20, 10}, {20, 21}, {10, 21}})};
    std::vector<Marker> result(2);
    removeNearDuplicates(candidates, result);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].center, cv::Point(15, 16));

    candidates.clear();
    removeNearDuplicates(candidates, result);
    EXPECT_TRUE(result.empty());
}

TEST(MakeCanonicalImages, SamplesTheFrameThroughTheCornerTransform) {
    cv::Mat gray(300, 300, CV_8UC1);
    cv::RNG(7).fill(gray, cv::RNG::UNIFORM, 0, 256);
    // Corners on the canonical square itself, and on a square twice its size: canonical pixel
    // (x, y) shows frame pixel (scale x, scale y).
    for (int scale : {1, 2}) {
        const int far = 99 * scale;
        std::vector<Marker> markers{markerWithCorners(rectangleCorners(0, 0, far, far))};
        std::vector<cv::Mat> images;
        makeCanonicalImages(gray, markers, images);

        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const cv::Mat expectedTransform =
            (cv::Mat_<double>(3, 3) << 1.0 / scale, 0, 0, 0, 1.0 / scale, 0, 0, 0, 1);
        ASSERT_EQ(markers[0].toCanonical.type(), CV_64F);
        EXPECT_LT(cv::norm(markers[0].toCanonical, expectedTransform, cv::NORM_INF), 1e-9);
        cv::Mat expectedImage(kCanonicalSize, kCanonicalSize, CV_8UC1);
        for (int y = 0; y < kCanonicalSize; ++y)
            for (int x = 0; x < kCanonicalSize; ++x)
                expectedImage.at<uchar>(y, x) = gray.at<uchar>(scale * y, scale * x);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(cv::norm(images[0], expectedImage, cv::NORM_INF), 0.0);
    }
}

TEST(MakeCanonicalImages, FromCanonicalTakesTheSquareCornersToTheMarkerCorners) {
    const Corners corners{{20, 30}, {150, 10}, {170, 160}, {10, 140}};
    std::vector<Marker> markers{markerWithCorners(corners)};
    std::vector<cv::Mat> images;
    makeCanonicalImages(cv::Mat::zeros(200, 200, CV_8UC1), markers, images);

    const std::vector<cv::Point2f> squareCorners{{0, 0}, {99, 0}, {99, 99}, {0, 99}};
    std::vector<cv::Point2f> mapped;
    cv::perspectiveTransform(squareCorners, mapped, markers[0].fromCanonical);
    for (size_t k = 0; k < corners.size(); ++k)
        EXPECT_LT(cv::norm(mapped[k] - cv::Point2f(corners[k])), 1e-3) << "corner " << k;
}

TEST(MakeCanonicalImages, IsBlackWhereTheSquareLeavesTheFrame) {
    // The left half of the square lies beyond the left edge of a light frame.
    const cv::Mat gray(100, 100, CV_8UC1, cv::Scalar(200));
    std::vector<Marker> markers{markerWithCorners({{-50, 0}, {49, 0}, {49, 99}, {-50, 99}})};
    std::vector<cv::Mat> images;
    makeCanonicalImages(gray, markers, images);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(cv::countNonZero(images[0].colRange(0, 50)), 0);
    EXPECT_EQ(cv::countNonZero(images[0].colRange(50, 100) != 200), 0);
}

TEST(MakeCanonicalImages, AppendsOneImageOfItsOwnPerMarker) {
    cv::Mat gray(100, 200, CV_8UC1, cv::Scalar(50));
    gray.colRange(100, 200).setTo(150);
    std::vector<Marker> markers{markerWithCorners(rectangleCorners(0, 0, 99, 99)),
                                markerWithCorners(rectangleCorners(100, 0, 99, 99))};
    std::vector<cv::Mat> images{cv::Mat(1, 1, CV_8UC1, cv::Scalar(7))};
    makeCanonicalImages(gray, markers, images);

    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].at<uchar>(0, 0), 7);
    EXPECT_EQ(cv::countNonZero(images[1] != 50), 0);
    EXPECT_EQ(cv::countNonZero(images[2] != 150), 0);
    EXPECT_NE(images[1].data, images[2].data);
}

// The outer boundaries cv::findContours lists with a two-level hierarchy, of at least minPoints.
std::vector<Contour> outerContours(const cv::Mat& image, int minPoints) {
    std::vector<Contour> contours, outer;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(image.clone(), contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
    for (size_t i = 0; i < contours.size(); ++i)
        if (hierarchy[i][3] < 0 && static_cast<int>(contours[i].size()) >= minPoints)
            outer.push_back(contours[i]);
    return outer;
}

TEST(FindOuterOutlines, ListsTheOuterBoundariesAsTheContourSearchDoes) {
    // Dark regions of smoothed noise, from specks to large blobs with holes and islands in
    // them, some reaching the image's edge; lone pixels and one-pixel lines among them.
    cv::Mat noise(97, 131, CV_8UC1);
    cv::RNG(7).fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat lines = cv::Mat::zeros(noise.size(), CV_8UC1);
    cv::line(lines, {3, 5}, {120, 90}, 255);
    cv::rectangle(lines, {10, 10, 40, 30}, 255);
    lines.at<uchar>(60, 100) = 255;
    std::vector<cv::Mat> images{lines, noise > 250, noise > 128};
    for (const double sigma : {1.0, 2.5}) {
        cv::Mat smooth;
        cv::GaussianBlur(noise, smooth, cv::Size(0, 0), sigma);
        for (const int level : {120, 128, 134}) images.push_back(smooth > level);
    }
    for (size_t i = 0; i < images.size(); ++i) {
        for (const int minPoints : {1, 32}) {
            std::vector<Contour> outlines{{{1, 1}}};  // left over from an earlier frame
            findOuterOutlines(images[i], minPoints, outlines);
            EXPECT_EQ(outlines, outerContours(images[i], minPoints))
                << "image " << i << ", at least " << minPoints << " points";
        }
    }
}

namespace {

// Whether a guess of some region has this centre and side, within a few pixels.
bool guessed(const std::vector<SquareGuesses>& regions, const Quad& square) {
    return std::any_of(regions.begin(), regions.end(), [&](const SquareGuesses& guesses) {
        return std::any_of(guesses.begin(), guesses.end(), [&](const Quad& guess) {
            return cv::norm(quadCentre(guess) - quadCentre(square)) < 3.0 &&
                   std::abs(meanSideLength(guess) - meanSideLength(square)) < 3.0f;
        });
    });
}

// A dark band around a square, from 3 to 15 pixels beyond its sides, bridged to it or not by
// strips three pixels wide: the square's margin dark, as amid texture.
void drawBandAround(cv::Mat& dark, const cv::Rect& square, bool bridged) {
    const cv::Rect inner(square.x - 3, square.y - 3, square.width + 6, square.height + 6);
    cv::rectangle(dark,
                  cv::Rect(square.x - 15, square.y - 15, square.width + 30, square.height + 30),
                  cv::Scalar(255), cv::FILLED);
    cv::rectangle(dark, inner, cv::Scalar(0), cv::FILLED);
    cv::rectangle(dark, square, cv::Scalar(255), cv::FILLED);
    if (!bridged) return;
    const cv::Point c(square.x + square.width / 2, square.y + square.height / 2);
    cv::rectangle(dark, cv::Rect(inner.x, c.y - 1, inner.width, 3), cv::Scalar(255), cv::FILLED);
    cv::rectangle(dark, cv::Rect(c.x - 1, inner.y, 3, inner.height), cv::Scalar(255), cv::FILLED);
}

}  // namespace

// A square that stands alone only once the dark regions are eroded is a guess where a thin
// bridge across its light margin joined it to something dark, not where its margin is dark too.
TEST(FindDarkQuads, GuessesSquaresJoinedThinlyOnlyWhereTheirMarginIsLight) {
    const cv::Rect square(300, 140, 70, 70);
    const Quad truth{cv::Point2f(300, 140), {369, 140}, {369, 209}, {300, 209}};
    cv::Mat dark = cv::Mat::zeros(360, 640, CV_8UC1);
    cv::rectangle(dark, square, cv::Scalar(255), cv::FILLED);
    cv::rectangle(dark, cv::Rect(150, 150, 140, 50), cv::Scalar(255), cv::FILLED);  // a stripe
    cv::rectangle(dark, cv::Rect(289, 174, 12, 3), cv::Scalar(255), cv::FILLED);    // its bridge
    std::vector<SquareGuesses> regions;
    findDarkQuads(dark, 32, regions);
    EXPECT_TRUE(guessed(regions, truth));

    dark.setTo(0);
    drawBandAround(dark, square, true);
    findDarkQuads(dark, 32, regions);
    EXPECT_FALSE(guessed(regions, truth));
}

// A square cut by the frame's edge is guessed, with the squares going on beyond the edge, where
// its margin is light, not where a band of dark lies in it.
TEST(FindDarkQuads, GuessesSquaresCutByTheFramesEdgeOnlyWhereTheirMarginIsLight) {
    const cv::Rect square(-20, 140, 70, 70);
    cv::Mat dark = cv::Mat::zeros(360, 640, CV_8UC1);
    cv::rectangle(dark, square, cv::Scalar(255), cv::FILLED);
    std::vector<SquareGuesses> regions;
    findDarkQuads(dark, 32, regions);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_GT(regions[0].size(), 1u);
    const Quad cut = regions[0].front();

    dark.setTo(0);
    drawBandAround(dark, square, false);
    findDarkQuads(dark, 32, regions);
    EXPECT_FALSE(guessed(regions, cut));
}
