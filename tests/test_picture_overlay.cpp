/*
 * Checks how a picture is pasted over the markers in a frame. The main test compares the result,
 * pixel for pixel, with a reference that composites the whole frame, over many marker layouts and
 * pictures. Scenes come from sceneWith, which must run makeCanonicalImages first because pasting
 * uses the markers' transforms and canonical images. The other tests cover the scaling matrix, the
 * untouched input frame, transparency where blue is zero, and the region a warped picture may
 * reach.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "canonical.h"
#include "picture_overlay.h"
#include "support/reference_pass.h"

using namespace arv::detail;

namespace {

// Corners are listed from the top left, then top right, bottom right and bottom left as seen in
// the frame.
Marker markerAt(std::vector<cv::Point> corners, int id = 5) {
    Marker marker;
    marker.corners = std::move(corners);
    marker.id = id;
    return marker;
}

struct Scene {
    cv::Mat resized;
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonicalMarkers;
};

// A textured 640 by 360 frame whose markers get their transforms the way detection gives them.
Scene sceneWith(std::vector<Marker> markers) {
    Scene scene;
    scene.resized.create(360, 640, CV_8UC3);
    cv::randu(scene.resized, 0, 256);
    cv::Mat gray;
    cv::cvtColor(scene.resized, gray, cv::COLOR_BGR2GRAY);
    scene.markers = std::move(markers);
    makeCanonicalImages(gray, scene.markers, scene.canonicalMarkers);
    return scene;
}

// About one pixel in 256 gets a blue of zero, so noise also has scattered transparent pixels.
cv::Mat noisePicture(cv::Size size) {
    cv::Mat picture(size, CV_8UC3);
    cv::randu(picture, 0, 256);
    return picture;
}

// Blue is zero in the left half, so that half is transparent.
cv::Mat halfTransparentPicture() {
    cv::Mat picture(128, 256, CV_8UC3, cv::Scalar(200, 60, 10));
    // Green and red are at full strength here, so a test for black instead of for zero blue would
    // paste this half.
    picture.colRange(0, 128).setTo(cv::Scalar(0, 255, 255));
    return picture;
}

}  // namespace

TEST(PictureOverlay, ScalesThePictureOntoTheWholeCanonicalSquare) {
    const cv::Mat M = pictureToFrame({200, 100}, {100, 100}, cv::Mat::eye(3, 3, CV_64F));
    // The 200 by 100 picture is squeezed to 100 by 100: 100 / 200 across and 100 / 100 down.
    EXPECT_DOUBLE_EQ(M.at<double>(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(M.at<double>(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(M.at<double>(2, 2), 1.0);
}

TEST(PictureOverlay, RegionWarpEqualsWholeFrameCompositing) {
    const std::vector<std::vector<Marker>> layouts = {
        {},
        {markerAt({{100, 100}, {180, 110}, {175, 190}, {95, 185}})},
        {markerAt({{300, 50}, {500, 80}, {480, 300}, {320, 250}}, -1)},
        {markerAt({{10, 10}, {60, 12}, {58, 60}, {8, 55}}),           // tiny, near the corner
         markerAt({{560, 280}, {700, 300}, {690, 420}, {570, 400}}),  // crossing the border
         markerAt({{200, 150}, {260, 140}, {270, 200}, {205, 210}})},
        {markerAt({{200, 100}, {320, 100}, {320, 220}, {200, 220}}),  // overlapping pair
         markerAt({{260, 160}, {380, 150}, {390, 270}, {270, 280}})},
        {markerAt({{100, 200}, {400, 190}, {330, 230}, {170, 232}})},  // strong perspective
    };
    const std::vector<cv::Mat> pictures = {noisePicture({512, 512}), noisePicture({200, 100}),
                                           halfTransparentPicture(), noisePicture({7, 3})};
    for (size_t l = 0; l < layouts.size(); ++l) {
        const Scene scene = sceneWith(layouts[l]);
        for (size_t p = 0; p < pictures.size(); ++p) {
            cv::Mat composite;
            pastePictureOverMarkers(scene.resized, pictures[p], scene.markers,
                                    scene.canonicalMarkers, composite);
            const cv::Mat expected =
                referenceOverlay(scene.resized, pictures[p], scene.markers, scene.canonicalMarkers);
            cv::Mat difference;
            cv::absdiff(composite, expected, difference);
            // countNonZero takes a single channel, so the three colours are laid side by side
            // first. Not even a rounding difference of 1 is allowed.
            EXPECT_EQ(cv::countNonZero(difference.reshape(1)), 0)
                << "layout " << l << ", picture " << p << ", largest difference "
                << cv::norm(difference, cv::NORM_INF);
        }
    }
}

TEST(PictureOverlay, LeavesTheFrameItCopiesUntouched) {
    const Scene scene = sceneWith({markerAt({{100, 100}, {180, 110}, {175, 190}, {95, 185}})});
    // A plain cv::Mat copy would share its pixels with the frame and change along with it, so the
    // comparison needs a clone.
    const cv::Mat before = scene.resized.clone();
    cv::Mat composite;
    pastePictureOverMarkers(scene.resized, noisePicture({64, 64}), scene.markers,
                            scene.canonicalMarkers, composite);
    EXPECT_EQ(cv::norm(scene.resized, before, cv::NORM_INF), 0);
    // Without this, a call that pasted nothing would pass the check above.
    EXPECT_GT(cv::norm(composite, before, cv::NORM_INF), 0);
}

TEST(PictureOverlay, PictureWithoutBlueIsNeverPasted) {
    const Scene scene = sceneWith({markerAt({{100, 100}, {180, 110}, {175, 190}, {95, 185}})});
    for (const cv::Scalar& colour : {cv::Scalar(0, 0, 255), cv::Scalar(0, 255, 0)}) {
        cv::Mat composite;
        pastePictureOverMarkers(scene.resized, cv::Mat(50, 50, CV_8UC3, colour), scene.markers,
                                scene.canonicalMarkers, composite);
        EXPECT_EQ(cv::norm(composite, scene.resized, cv::NORM_INF), 0);
    }
}

TEST(PictureOverlay, BoundsCoverTheWarpedPictureAndStayInTheFrame) {
    const cv::Size frame(640, 360), picture(100, 100);
    const cv::Mat identity = cv::Mat::eye(3, 3, CV_64F);
    // The bounds reach two pixels beyond the warped picture and are then cut to the frame: -2 to
    // 102 becomes 0 to 102.
    EXPECT_EQ(warpedPictureBounds(identity, picture, frame), cv::Rect(0, 0, 102, 102));
    const cv::Mat shifted = (cv::Mat_<double>(3, 3) << 1, 0, 600, 0, 1, 300, 0, 0, 1);
    // The picture starts at (600, 300), so the bounds start at (598, 298) and stop at the frame's
    // edge, leaving 640 - 598 = 42 by 360 - 298 = 62.
    EXPECT_EQ(warpedPictureBounds(shifted, picture, frame), cv::Rect(598, 298, 42, 62));
    // The last row sends the picture's far side past the horizon: only the whole frame is safe.
    const cv::Mat horizon = (cv::Mat_<double>(3, 3) << 1, 0, 0, 0, 1, 0, -0.02, 0, 1);
    EXPECT_EQ(warpedPictureBounds(horizon, picture, frame), cv::Rect(cv::Point(0, 0), frame));
}
