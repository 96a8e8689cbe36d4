// arv::Detector on rendered frames with markers at known places: ids and corners in the
// caller's pixels in both modes, at every image size; each code's confidence, clean and
// damaged; poses with a camera, and the tracks they follow, forgotten between inputs and
// carried by a move; images too tall to process; the scaled image, made when asked for.
#include <arviewer/detector.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <utility>

#include "bit_grid.h"
#include "detect_markers_robust.h"
#include "frame_scaling.h"
#include "marker_layout.h"
#include "support/printed_scenes.h"

using namespace arv;
using namespace arv::detail;

namespace {

DetectorOptions inMode(DetectionMode mode) {
    DetectorOptions options;
    options.mode = mode;
    return options;
}

// A grey frame of the given size with marker id pasted on border.
cv::Mat frameWith(cv::Size size, int id, const MarkerQuad& border, uint64_t seed = 3) {
    cv::Mat frame = texturedBackground(seed, 128.0, size);
    pasteOnBorder(frame, printedMarker(id), border);
    return photograph(frame);
}

double worstCornerError(const Detection& found, const MarkerQuad& truth) {
    double worst = 0.0;
    for (int k = 0; k < 4; ++k)
        worst = std::max(worst, cv::norm(found.corners[k] - cv::Point2d(truth[k])));
    return worst;
}

// The contour mode's corners are clockwise but start at any corner: the truth turned to start
// nearest the first found.
MarkerQuad alignedTo(const MarkerQuad& truth, const Detection& found) {
    int first = 0;
    for (int k = 1; k < 4; ++k)
        if (cv::norm(cv::Point2d(truth[k]) - found.corners[0]) <
            cv::norm(cv::Point2d(truth[first]) - found.corners[0]))
            first = k;
    MarkerQuad turned;
    for (int k = 0; k < 4; ++k) turned[k] = truth[(first + k) % 4];
    return turned;
}

}  // namespace

// The same scene at every size from a coarse camera's to a wide one's: the marker a seventh of
// the image across, centred between pixels. The robust mode's corners are the ones it measured
// in the image itself where that is wider than 640, not a round trip through the 640-wide
// frame; the contour mode's are its whole pixels of the 640-wide frame, mapped.
TEST(Detector, GivesCornersInTheCallersPixelsAtEveryImageSize) {
    // On this clean print the robust mode's corners lie within a hundredth of a pixel of the
    // truth at every size.
    constexpr double kRobustError = 0.05;
    const struct {
        cv::Size size;
        double contourError;  // caller's pixels: about two pixels of the 640-wide frame
    } cases[] = {
        {{320, 180}, 1.2},  {{480, 270}, 1.2},  {{640, 360}, 1.5},
        {{1000, 562}, 2.0}, {{1280, 720}, 2.5}, {{1920, 1080}, 3.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size);
        const float scale = c.size.width / 640.0f;
        const MarkerQuad truth = borderCorners(cv::Point2f(300.3f, 170.6f) * scale, 90 * scale, 20);
        const cv::Mat image = frameWith(c.size, 433, truth);

        Detector robust(inMode(DetectionMode::Robust));
        const std::vector<Detection> sharp = robust.detect(image);
        ASSERT_EQ(sharp.size(), 1u);
        EXPECT_EQ(sharp[0].id, 433);
        EXPECT_LE(worstCornerError(sharp[0], truth), kRobustError);
        EXPECT_LE(cv::norm(sharp[0].center -
                           cv::Point2d((truth[0] + truth[1] + truth[2] + truth[3]) / 4)),
                  kRobustError);
        if (c.size.width > kProcessingWidth) {
            std::vector<OrientedMarker> markers;
            std::vector<Quad> measured;
            detectMarkersRobust(image, {kProcessingWidth, scaledHeight(c.size)}, markers, measured);
            ASSERT_EQ(measured.size(), 1u);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(sharp[0].corners[k], cv::Point2d(measured[0][k])) << k;
        }

        Detector contour(inMode(DetectionMode::Contour));
        const std::vector<Detection> whole = contour.detect(image);
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_EQ(whole[0].id, 433);
        EXPECT_LE(worstCornerError(whole[0], alignedTo(truth, whole[0])), c.contourError);
        EXPECT_EQ(contour.scaledImage().size(), cv::Size(kProcessingWidth, scaledHeight(c.size)));
        const cv::Point2d toFrame(640.0 / c.size.width,
                                  static_cast<double>(scaledHeight(c.size)) / c.size.height);
        for (const cv::Point2d& corner : whole[0].corners) {
            const double x = (corner.x + 0.5) * toFrame.x - 0.5,
                         y = (corner.y + 0.5) * toFrame.y - 0.5;
            EXPECT_NEAR(x, std::round(x), 1e-4) << "a whole pixel of the 640-wide frame";
            EXPECT_NEAR(y, std::round(y), 1e-4) << "a whole pixel of the 640-wide frame";
        }
    }
}

namespace {

constexpr int kMarkedId = 290;
const cv::Point2f kMarkedCentre(320.4f, 180.3f);
constexpr float kMarkedSide = 120.0f;

// The printed marker upright in a 640 by 360 frame, then damaged.
cv::Mat markedFrame() {
    return frameWith(kSceneSize, kMarkedId, borderCorners(kMarkedCentre, kMarkedSide, 0));
}

// The first white cell of the code painted over in the given grey, from its left edge across
// the given share of its width.
cv::Mat withCellCovered(float share, double grey) {
    cv::Mat frame = markedFrame();
    const cv::Mat code = bitGridForIdentifier(kMarkedId);
    const float cell = kMarkedSide / kSquareCells;
    const cv::Point2f squareCorner = kMarkedCentre - cv::Point2f(kMarkedSide, kMarkedSide) / 2;
    cv::Point white;
    cv::minMaxLoc(code, nullptr, nullptr, nullptr, &white);
    const cv::Point2f cellCorner =
        squareCorner + cv::Point2f(white + cv::Point(kBorderCells, kBorderCells)) * cell;
    cv::rectangle(frame, cv::Rect2f(cellCorner, cv::Size2f(share * cell, cell)), cv::Scalar(grey),
                  cv::FILLED);
    return frame;
}

cv::Mat withNoise(double sigma) {
    cv::Mat frame = markedFrame(), noisy;
    cv::Mat grain(frame.size(), CV_32F);
    cv::RNG(7).fill(grain, cv::RNG::NORMAL, 0.0, sigma);
    frame.convertTo(noisy, CV_32F);
    noisy += grain;
    noisy.convertTo(frame, CV_8U);
    return frame;
}

}  // namespace

// A clean print reads with every cell as dark as the ink or as light as the paper; a cell partly
// inked over or smudged, or noise, brings the weakest cell nearer the cut. The robust mode reads
// through far heavier noise than the contour mode finds squares in, and takes a cell it cannot
// read for unknown: confidence 0.
TEST(Detector, ConfidenceIsTheMarginOfTheWeakestCodeCell) {
    const struct {
        const char* name;
        cv::Mat image;
        double lowest, highest;
        bool contourToo;
    } cases[] = {
        {"clean", markedFrame(), 0.95, 1.0, true},
        {"a third of a white cell inked over", withCellCovered(0.3f, 35), 0.6, 0.9, true},
        {"a white cell smudged grey", withCellCovered(1.0f, 150), 0.1, 0.5, true},
        {"noise of 20 grey levels", withNoise(20), 0.75, 0.97, true},
        {"noise of 60 grey levels", withNoise(60), 0.6, 0.95, false},
        {"half a white cell inked over", withCellCovered(0.5f, 35), 0.0, 0.0, false},
    };
    for (const auto& c : cases) {
        for (DetectionMode mode : {DetectionMode::Contour, DetectionMode::Robust}) {
            if (mode == DetectionMode::Contour && !c.contourToo) continue;
            SCOPED_TRACE(testing::Message()
                         << c.name << (mode == DetectionMode::Robust ? ", robust" : ", contour"));
            Detector detector(inMode(mode));
            const std::vector<Detection> found = detector.detect(c.image);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].id, kMarkedId);
            EXPECT_GE(found[0].confidence, c.lowest);
            EXPECT_LE(found[0].confidence, c.highest);
        }
    }
}

// Squares whose code was not read are listed only on request, and only by the contour mode; the
// markers read less surely than asked for are left out, the squares not read kept.
TEST(Detector, ListsUnreadSquaresAndLeavesOutUnsureMarkersOnRequest) {
    cv::Mat frame = clutter(5);
    pasteOnBorder(frame, printedMarker(kMarkedId), borderCorners(kMarkedCentre, 70, 10));
    const auto ids = [&](DetectorOptions options, const cv::Mat& image) {
        std::vector<int> found;
        for (const Detection& d : Detector(options).detect(image)) {
            found.push_back(d.id);
            if (d.id < 0) {
                EXPECT_EQ(d.confidence, 0.0);
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    DetectorOptions unread = inMode(DetectionMode::Contour);
    unread.includeUnread = true;
    const std::vector<int> all = ids(unread, frame);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.front(), -1);
    EXPECT_EQ(all.back(), kMarkedId);
    EXPECT_EQ(std::count(all.begin(), all.end(), kMarkedId), 1);
    EXPECT_EQ(ids(inMode(DetectionMode::Contour), frame), std::vector<int>{kMarkedId});
    unread.minConfidence = 1.5;  // above every marker's
    EXPECT_EQ(ids(unread, frame), std::vector<int>(all.begin(), all.end() - 1));
    unread.minConfidence = 0.0;
    unread.mode = DetectionMode::Robust;
    EXPECT_EQ(ids(unread, frame), std::vector<int>{kMarkedId});

    const cv::Mat smudged = withCellCovered(1.0f, 150);
    for (DetectionMode mode : {DetectionMode::Contour, DetectionMode::Robust}) {
        DetectorOptions sure = inMode(mode);
        sure.minConfidence = 0.6;
        EXPECT_EQ(ids(sure, markedFrame()), std::vector<int>{kMarkedId});
        EXPECT_EQ(ids(sure, smudged), std::vector<int>{});
    }
}

// An image over 6.4 times as tall as wide is not processed at all: a marker in it is not found,
// as it is in one a little less tall.
TEST(Detector, FindsNothingInAnImageTooTallToProcess) {
    for (DetectionMode mode : {DetectionMode::Contour, DetectionMode::Robust}) {
        for (const int height : {4000, 4200}) {
            SCOPED_TRACE(testing::Message()
                         << "640 by " << height << ", mode " << static_cast<int>(mode));
            const cv::Mat image =
                frameWith({640, height}, kMarkedId, borderCorners({320.3f, 2000.6f}, 90, 15));
            Detector detector(inMode(mode));
            EXPECT_EQ(detector.detect(image).size(), height == 4000 ? 1u : 0u);
            EXPECT_EQ(detector.scaledImage().empty(), height == 4200);
        }
    }
}

// The robust mode searches a wide image in its own grey and scales it only when scaledImage()
// asks: then the same pixels as the contour mode's scaling, flipped first with mirror, of the
// image the last detect() was given.
TEST(Detector, ScalesAWideImageOnlyWhenItsScaledImageIsAskedFor) {
    for (const bool mirror : {false, true}) {
        for (const cv::Size size : {cv::Size(1920, 1080), cv::Size(960, 540)}) {
            SCOPED_TRACE(testing::Message() << size << (mirror ? ", mirror" : ""));
            const float scale = size.width / 640.0f;
            cv::Mat image;
            cv::cvtColor(frameWith(size, kMarkedId,
                                   borderCorners({300.3f * scale, 170.6f * scale}, 90 * scale, 20)),
                         image, cv::COLOR_GRAY2BGR);
            image.col(size.width / 3) = cv::Scalar(0, 0, 255);  // left and right differ in colour
            DetectorOptions options = inMode(DetectionMode::Robust);
            options.mirror = mirror;
            Detector detector(options);
            detector.detect(cv::Mat(1080, 1440, CV_8UC3, cv::Scalar::all(90)));
            EXPECT_EQ(detector.detect(image).size(), 1u);  // mirrored, it reads as another code
            cv::Mat searched = image, expected;
            if (mirror) cv::flip(image, searched, 1);
            scaleFrame(searched, expected);
            EXPECT_EQ(cv::norm(detector.scaledImage(), expected, cv::NORM_INF), 0.0);
            EXPECT_EQ(cv::norm(detector.scaledImage(), expected, cv::NORM_INF), 0.0);
        }
    }
}

namespace {

CameraModel camera() { return pinholeCamera(1400, 1400, 639.5, 359.5, {1280, 720}); }

// A colour photograph of marker 433, one unit across, at the given pose.
cv::Mat photographed(const cv::Matx33d& R, const cv::Vec3d& t) {
    cv::Mat page = texturedBackground(5, 128.0, camera().imageSize);
    pasteOnBorder(page, printedMarker(433), projectedMarkerCorners(R, t, 1.0, camera()));
    cv::Mat colour;
    cv::cvtColor(photograph(page), colour, cv::COLOR_GRAY2BGR);
    return colour;
}

DetectorOptions withPoses() {
    DetectorOptions options;
    options.pose = true;
    options.camera = camera();
    return options;
}

// A marker 12 degrees from face on fits the mirror tilt nearly as well far away, not near: the
// far one's pose follows the near one's tilt when it comes after it in one input.
const cv::Vec3d kFar(0.2, 0.1, 30.0), kNear(0.2, 0.1, 6.0);

// The tilt of the far marker's pose after the near one, as seen by the detector given.
double farTiltAfterNear(Detector& detector, const cv::Mat& far) {
    const std::vector<Detection> found = detector.detect(far);
    EXPECT_EQ(found.size(), 1u);
    if (found.size() != 1u || !found[0].pose) return 180.0;
    return degreesFrom(found[0].pose->rvec, tiltedFacingCamera(-12));
}

}  // namespace

// With poses the corners are the robust mode's (sub-pixel, from the printed top-left) and each
// marker's pose is measured through the camera given, for an image of the camera's size.
TEST(Detector, MeasuresPosesThroughTheCameraGiven) {
    const cv::Matx33d R = tiltedFacingCamera(25);
    const cv::Vec3d t(-0.4, 0.3, 7.0);
    Detector detector(withPoses());
    const std::vector<Detection> found = detector.detect(photographed(R, t));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 433);
    EXPECT_LE(worstCornerError(found[0], projectedMarkerCorners(R, t, 1.0, camera())), 0.3);
    ASSERT_TRUE(found[0].pose);
    EXPECT_LE(degreesFrom(found[0].pose->rvec, R), 2.0);
    EXPECT_LE(cv::norm(found[0].pose->tvec - t), 0.02 * cv::norm(t));
}

// Tracks go on from one image to the next, through a move of the detector, until startInput.
TEST(Detector, ForgetsTracksAtStartInputAndKeepsThemThroughAMove) {
    const cv::Mat near = photographed(tiltedFacingCamera(-12), kNear),
                  far = photographed(tiltedFacingCamera(12), kFar);

    Detector followed(withPoses());
    ASSERT_EQ(followed.detect(near).size(), 1u);
    Detector moved(std::move(followed));
    EXPECT_TRUE(moved.options().pose);
    EXPECT_LE(farTiltAfterNear(moved, far), 3.0) << "the far marker follows the near one";

    Detector assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.options().pose);
    ASSERT_EQ(assigned.detect(near).size(), 1u);
    assigned.startInput();
    const std::vector<Detection> alone = assigned.detect(far);
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_TRUE(alone[0].pose);
    EXPECT_LE(degreesFrom(alone[0].pose->rvec, tiltedFacingCamera(12)), 3.0)
        << "its own tilt, alone";
}
