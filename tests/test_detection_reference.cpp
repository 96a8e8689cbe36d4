// The detection against its straightforward form, the plain OpenCV calls stage by stage, on the
// demo clip and on frames of random squares; and the replicas it runs of OpenCV functions
// against those functions, case by case.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "bit_grid.h"
#include "candidates.h"
#include "canonical.h"
#include "canonical_warp.h"
#include "contours.h"
#include "detect_markers.h"
#include "frame_scaling.h"
#include "identify.h"
#include "marker_image.h"
#include "near_duplicates.h"
#include "polygon_approximation.h"
#include "support/reference_pass.h"
#include "support/test_video.h"

using namespace arv::detail;

namespace {

// Size and type are compared first because cv::norm throws on matrices that differ in either; here
// such a pair is simply unequal. The largest difference must be exactly zero, so floating-point
// matrices get no tolerance.
bool identical(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// What the comparisons covered, so that a test can tell that it compared something.
struct Coverage {
    int markers = 0;
    int identified = 0;
};

// Both detections of one frame, field by field.
void expectSameDetection(const cv::Mat& gray, const std::string& frameName, Coverage& coverage) {
    std::vector<Marker> markers, expected;
    std::vector<cv::Mat> images, expectedImages;
    detectMarkers(gray, markers, images);
    referenceDetectMarkers(gray, expected, expectedImages);
    // The loop below indexes both lists with one i, so the counts must match before it runs. A
    // failed ASSERT returns from this helper alone: the calling test goes on to its next frame.
    ASSERT_EQ(markers.size(), expected.size()) << frameName;
    ASSERT_EQ(images.size(), expectedImages.size()) << frameName;
    for (size_t i = 0; i < markers.size(); ++i) {
        const Marker& a = markers[i];
        const Marker& b = expected[i];
        SCOPED_TRACE(testing::Message() << frameName << ", marker " << i);
        EXPECT_EQ(a.corners, b.corners);
        EXPECT_EQ(a.center, b.center);
        EXPECT_EQ(a.perimeter, b.perimeter);
        EXPECT_EQ(a.id, b.id);
        EXPECT_TRUE(identical(a.toCanonical, b.toCanonical));
        EXPECT_TRUE(identical(a.fromCanonical, b.fromCanonical));
        EXPECT_TRUE(identical(images[i], expectedImages[i]));
        ++coverage.markers;
        // The comparison adds 1 for an id of zero or above and 0 for a negative one.
        coverage.identified += a.id >= 0;
    }
}

std::vector<cv::Mat> demoClipGrayFrames() {
    std::vector<cv::Mat> frames;
    cv::Mat resized, gray;
    for (const cv::Mat& frame : readVideo(builtDemoClip())) {
        scaleFrame(frame, resized);
        toGray(resized, gray);
        // Pushing gray itself would copy only the header, and its pixels are shared with the
        // buffer that the next turn of the loop converts into; the clone gives each frame its own.
        frames.push_back(gray.clone());
    }
    return frames;
}

// A grey frame with nothing on it: noise, blurred noise, a gradient, a checkerboard or flat.
cv::Mat background(cv::RNG& rng, cv::Size size) {
    cv::Mat frame(size, CV_8UC1);
    // The upper bound is excluded, so this draws 0 to 4, and 4 falls to the default, the flat
    // frame.
    switch (rng.uniform(0, 5)) {
        case 0:
            rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
            break;
        case 1:
            rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
            cv::GaussianBlur(frame, frame, {0, 0}, rng.uniform(1.0, 5.0));
            break;
        case 2:
            // Values past 255 wrap round in the byte: the last pixel of a 640 by 480 frame is (254
            // + 479) / 2 = 366, stored as 110, so a tall frame also has a hard step where the ramp
            // starts again from black.
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    frame.at<uchar>(y, x) = static_cast<uchar>((x * 255 / size.width + y) / 2);
            break;
        case 3: {
            const int side = rng.uniform(3, 60);
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    frame.at<uchar>(y, x) = (x / side + y / side) % 2 ? 230 : 30;
            break;
        }
        default:
            frame.setTo(rng.uniform(0, 256));
    }
    return frame;
}

// Four corners of a square of the given side turned and tilted at random around centre.
std::vector<cv::Point2f> randomQuad(cv::RNG& rng, cv::Point2f centre, float side) {
    const float angle = rng.uniform(0.f, static_cast<float>(2 * CV_PI));
    // Each coordinate of each corner moves by up to a quarter of the side: up to 25 pixels either
    // way for a side of 100.
    const float jitter = side * rng.uniform(0.f, 0.25f);
    std::vector<cv::Point2f> corners;
    for (int k = 0; k < 4; ++k) {
        const float a = angle + static_cast<float>(k * CV_PI / 2);
        // 0.7071 of the side is half the square's diagonal, the distance from centre to corner:
        // for a side of 100 the corners lie 70.7 out and 100 apart before the jitter. The angle
        // grows by quarter turns, which with y downwards runs clockwise in the image.
        corners.push_back(centre + cv::Point2f(std::cos(a), std::sin(a)) * (side * 0.7071f) +
                          cv::Point2f(rng.uniform(-jitter, jitter), rng.uniform(-jitter, jitter)));
    }
    return corners;
}

// A frame of printed markers and dark quadrilaterals at random places: half of them of a
// readable size inside the frame, the others anywhere from a few pixels to far larger than the
// frame, crossing its edge or beyond it; then blurred and noisy.
cv::Mat frameOfRandomSquares(cv::RNG& rng, cv::Size size) {
    cv::Mat frame = background(rng, size);
    const int squares = rng.uniform(1, 12);
    for (int s = 0; s < squares; ++s) {
        const bool readable = rng.uniform(0, 2);
        // A spread of 0.2 lets a centre fall up to a fifth of the frame outside it: from -128 to
        // 768 across a width of 640.
        const float spread = readable ? 0.f : 0.2f;
        const cv::Point2f centre(rng.uniform(-spread, 1 + spread) * size.width,
                                 rng.uniform(-spread, 1 + spread) * size.height);
        // The wide range is drawn evenly in the logarithm, so that small sides are as well
        // represented as large ones: half of them fall below 60, the square root of 4 times 900.
        // An even draw would put half of them above 450.
        const float side = readable ? rng.uniform(30.f, 200.f)
                                    : std::exp(rng.uniform(std::log(4.f), std::log(900.f)));
        const std::vector<cv::Point2f> quad = randomQuad(rng, centre, side);
        if (rng.uniform(0, 4) == 0) {
            std::vector<cv::Point> polygon(quad.begin(), quad.end());
            cv::fillConvexPoly(frame, polygon, cv::Scalar(rng.uniform(0, 80)));
            continue;
        }
        // The upper bound is excluded, hence the + 1 for the largest id to be drawn too.
        const cv::Mat picture = drawMarkerImage(rng.uniform(0, kMaxMarkerId + 1), 8);
        // The corners are the centres of the outermost pixels, 0 and cols - 1, and it is these
        // centres that land on the quadrilateral's corners.
        const float far = static_cast<float>(picture.cols - 1);
        const std::vector<cv::Point2f> pictureCorners{{0, 0}, {far, 0}, {far, far}, {0, far}};
        // The transparent border leaves the pixels that the picture does not reach as they were,
        // so each square is drawn over the background and the squares before it. A constant border
        // would wipe the rest of the frame.
        cv::warpPerspective(picture, frame, cv::getPerspectiveTransform(pictureCorners, quad), size,
                            cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    }
    if (rng.uniform(0, 2)) cv::GaussianBlur(frame, frame, {0, 0}, rng.uniform(0.5, 1.5));
    // The noise is signed, to darken as well as lighten. The sum is then saturated to a byte, so
    // 250 + 10 gives 255 and does not wrap to 4.
    cv::Mat noise(size, CV_16SC1);
    rng.fill(noise, cv::RNG::NORMAL, 0, rng.uniform(0.0, 8.0));
    cv::Mat noisy;
    cv::add(frame, noise, noisy, cv::noArray(), CV_8U);
    return noisy;
}

}  // namespace

TEST(DetectionReference, DemoClipGivesTheSameMarkersAndImages) {
    const std::vector<cv::Mat> frames = demoClipGrayFrames();
    // An empty clip would otherwise run the loop zero times and compare nothing.
    ASSERT_EQ(frames.size(), 60u) << "the built demo clip is missing";
    Coverage coverage;
    for (size_t f = 0; f < frames.size(); ++f)
        expectSameDetection(frames[f], "frame " + std::to_string(f), coverage);
    EXPECT_GT(coverage.markers, 400);
    EXPECT_GT(coverage.identified, 100);
}

TEST(DetectionReference, RandomSquaresGiveTheSameMarkersAndImages) {
    // The fixed seed draws the same sequence on each run, so the frame number in a failure message
    // leads back to the same frame.
    cv::RNG rng(20261231);
    const cv::Size sizes[] = {{640, 360}, {640, 480}, {333, 257}, {64, 48}};
    Coverage coverage;
    for (int f = 0; f < 240; ++f) {
        const cv::Mat gray = frameOfRandomSquares(rng, sizes[f % 4]);
        expectSameDetection(gray, "random frame " + std::to_string(f), coverage);
    }
    // Two detections that both find nothing agree as well; these floors make sure that the
    // agreement was over many markers, some of them with an id.
    EXPECT_GT(coverage.markers, 1000);
    EXPECT_GT(coverage.identified, 100);
}

// warpToCanonical stands for warpPerspective on any frame it accepts and any matrix: from
// quadrilaterals as the detection makes them (warped as the detection did, from toCanonical)
// and from arbitrary matrices, degenerate and non-finite ones among them.
TEST(WarpToCanonical, EqualsWarpPerspectiveByteForByte) {
    cv::RNG rng(7);
    cv::Mat wide(400, 700, CV_8UC1);
    rng.fill(wide, cv::RNG::UNIFORM, 0, 256);
    cv::Mat blurred;
    cv::GaussianBlur(wide, blurred, {0, 0}, 2.0);
    // In the frames one pixel wide or high no sample has a whole two by two block of neighbours,
    // so the interpolation has to deal with the black border there.
    const cv::Mat frames[] = {
        blurred(cv::Rect(0, 0, 640, 360)).clone(),
        blurred(cv::Rect(13, 7, 640, 360)),  // rows apart by more than their width
        wide(cv::Rect(0, 0, 37, 23)).clone(),
        wide(cv::Rect(0, 0, 1, 1)).clone(),
        wide(cv::Rect(0, 0, 9, 1)).clone(),
        wide(cv::Rect(0, 0, 1, 9)).clone(),
        wide(cv::Rect(0, 0, 4, 2)).clone(),
    };
    // The corners of the 100 by 100 canonical image, as pixel centres.
    const std::vector<cv::Point2f> square{{0, 0}, {99, 0}, {99, 99}, {0, 99}};
    const double nan = std::nan(""), inf = INFINITY;
    const cv::Matx33d special[] = {
        cv::Matx33d::zeros(),
        cv::Matx33d::eye(),
        {1, 0, -0.5, 0, 1, 0.5, 0, 0, 1},
        {1e6, 0, 0, 0, 1e6, 0, 0, 0, 1},
        {1e-9, 0, 0, 0, 1e-9, 0, 0, 0, 1e-9},
        {1, 0, 0, 0, 1, 0, 0, 0, 0},         // points at infinity everywhere
        {1, 0, 0, 0, 1, 0, -0.02, 0.01, 1},  // the line at infinity crosses the square
        {-1, 0, 99, 0, -1, 99, 0, 0, -1},    // negative weights
        {nan, 0, 0, 0, 1, 0, 0, 0, 1},
        {1, 0, inf, 0, 1, 0, 0, 0, 1},
    };
    for (int k = 0; k < 6000; ++k) {
        // Seven frames taken in turn, while the kind of matrix alternates between odd and even k:
        // 7 is odd, so each frame meets both kinds. Each special matrix meets a single frame, the
        // identity (k = 1) the one whose rows lie further apart.
        const cv::Mat& gray = frames[k % std::size(frames)];
        cv::Mat expected, actual;
        if (k < static_cast<int>(std::size(special))) {
            const cv::Mat m(special[k]);
            // WARP_INVERSE_MAP makes OpenCV take m as it stands, from canonical pixels to frame
            // pixels, which is the direction warpToCanonical is given. Without it OpenCV would
            // invert m first.
            cv::warpPerspective(gray, expected, m, {100, 100},
                                cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT);
            warpToCanonical(gray, m, actual);
        } else if (k % 2) {
            const float side = std::exp(rng.uniform(std::log(2.f), std::log(3000.f)));
            const cv::Point2f centre(rng.uniform(-0.3f, 1.3f) * gray.cols,
                                     rng.uniform(-0.3f, 1.3f) * gray.rows);
            const cv::Mat toCanonical =
                cv::getPerspectiveTransform(randomQuad(rng, centre, side), square);
            cv::Mat fromCanonical;
            // With no inverse flag, warpPerspective inverts toCanonical itself, by LU. The same
            // method is used here, because an inverse that differs in its last bits could round a
            // sample to another position and change a byte.
            cv::invert(toCanonical, fromCanonical, cv::DECOMP_LU);
            cv::warpPerspective(gray, expected, toCanonical, {100, 100}, cv::INTER_LINEAR,
                                cv::BORDER_CONSTANT, cv::Scalar(0));
            warpToCanonical(gray, fromCanonical, actual);
        } else {
            cv::Mat m(3, 3, CV_64F);
            rng.fill(m, cv::RNG::UNIFORM, -2.0, 2.0);
            m.at<double>(0, 2) = rng.uniform(-100.0, 700.0);
            m.at<double>(1, 2) = rng.uniform(-100.0, 400.0);
            // The perspective terms are cut to below 0.02 in size, so that each adds less than
            // 1.98 to the weight across the 99 pixels of the image. With a constant term between
            // -2 and 2, the weight can still pass through zero inside it.
            m.at<double>(2, 0) *= rng.uniform(0.0, 0.01);
            m.at<double>(2, 1) *= rng.uniform(0.0, 0.01);
            cv::warpPerspective(gray, expected, m, {100, 100},
                                cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT);
            warpToCanonical(gray, m, actual);
        }
        ASSERT_TRUE(identical(actual, expected)) << "case " << k;
    }
}

// approximatesQuadrilateral and approximatePolygon stand for approxPolyDP on the outlines the
// contour search finds in frames of random squares, their convex hulls, and on drawn outlines, at
// accuracies around the detection's.
TEST(ApproximatesQuadrilateral, AgreesWithApproxPolyDP) {
    cv::RNG rng(11);
    std::vector<Contour> contours;
    for (int f = 0; f < 40; ++f) {
        cv::Mat bw;
        binarizeFrame(frameOfRandomSquares(rng, {640, 360}), bw);
        std::vector<Contour> found;
        // CHAIN_APPROX_NONE keeps each boundary pixel, so an outline's point count stands for its
        // length when the accuracy is derived from it below.
        cv::findContours(bw, found, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
        contours.insert(contours.end(), found.begin(), found.end());
        // The hull is written straight into a new element of contours. The loop runs over found,
        // because emplace_back may move the elements of contours and leave a reference into it
        // dangling.
        for (const Contour& contour : found) cv::convexHull(contour, contours.emplace_back());
    }
    for (int s = 0; s < 200; ++s) {
        cv::Mat bw = cv::Mat::zeros(300, 300, CV_8UC1);
        std::vector<cv::Point2f> quad = randomQuad(rng, {150, 150}, rng.uniform(5.f, 200.f));
        std::vector<cv::Point> polygon(quad.begin(), quad.end());
        // Every third outline gets a fifth vertex anywhere in the image, so that shapes other than
        // quadrilaterals, self-crossing ones among them, are compared too.
        if (s % 3 == 0) polygon.push_back({rng.uniform(0, 300), rng.uniform(0, 300)});
        cv::polylines(bw, polygon, true, cv::Scalar(255));
        std::vector<Contour> found;
        cv::findContours(bw, found, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
        contours.insert(contours.end(), found.begin(), found.end());
    }
    int quadrilaterals = 0;
    for (const Contour& contour : contours) {
        for (double fraction : {0.0, 0.01, 0.02, 0.05, 0.1, 0.2}) {
            // The accuracy is a share of the point count: 400 points at 0.05 allow a deviation of
            // 20 pixels. A hull has few points for its size, so the same shares test it at much
            // finer accuracies; 20 points at 0.05 allow 1 pixel.
            const double epsilon = static_cast<double>(contour.size()) * fraction;
            std::vector<cv::Point> expected, corners, polygon;
            cv::approxPolyDP(contour, expected, epsilon, true);
            approximatePolygon(contour, epsilon, polygon);
            ASSERT_EQ(polygon, expected) << contour.size() << " points at accuracy " << epsilon;
            const bool quadrilateral = approximatesQuadrilateral(contour, epsilon, corners);
            ASSERT_EQ(quadrilateral, expected.size() == 4)
                << contour.size() << " points at accuracy " << epsilon;
            // The corners are compared, order included, only when the answer is yes; what a
            // refusal leaves in them is not checked.
            if (quadrilateral) {
                EXPECT_EQ(corners, expected);
            }
            quadrilaterals += quadrilateral;
        }
    }
    // This counts pairs of outline and accuracy, so one outline can add up to six.
    EXPECT_GT(quadrilaterals, 100000);
}

TEST(ReadBitGrid, AgreesWithCountingEachCell) {
    cv::RNG rng(5);
    for (int k = 0; k < 400; ++k) {
        // Every fourth image has a side from 7 to 199, which need not divide evenly into cells;
        // the others have 100, the side of the canonical image.
        const int side = k % 4 == 0 ? rng.uniform(7, 200) : 100;
        cv::Mat image(side, side, CV_8UC1);
        rng.fill(image, cv::RNG::UNIFORM, 0, 256);
        // A threshold of 64 zeroes about a quarter of the pixels. The rest keep their own greys
        // instead of becoming 255, so both readers must treat nonzero values of every size alike.
        image.setTo(0, image < rng.uniform(0, 256));  // a random share of zeros
        EXPECT_TRUE(identical(readBitGrid(image), referenceReadBitGrid(image)))
            << side << " pixels, case " << k;
    }
}
