// The robust detection under the light of a real desk: light falling off across a marker, a
// shadow's hard edge over it, a highlight, a fingertip over its edge. Read where the marker can
// be told, and never read as another id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "detect_markers_robust.h"
#include "support/printed_scenes.h"

namespace {

const cv::Point2f kCentre(320.4f, 180.3f);
constexpr float kSide = 100.0f;
const MarkerQuad kBorder = borderCorners(kCentre, kSide, 10.0f);
// Prints whose margin is narrower than the threshold's window, seen under light that dims them
// alone: where a window holds the dim ink and the lit ground, the dim paper between reads dark.
const MarkerQuad kSmallPrint = borderCorners(kCentre, 44.0f, 25.0f);
const MarkerQuad kSmallerPrint = borderCorners(kCentre, 36.0f, 10.0f);

// What falls on the print before the lens sees it: light (a factor per pixel) and a glow
// added (grey levels), over a scene of grey levels as floats.
using Lighting = std::function<void(cv::Mat& scene)>;

// Light that falls off along x across the marker, to dimmed at its far side.
Lighting fallingOff(double dimmed) {
    return [=](cv::Mat& scene) {
        for (int x = 0; x < scene.cols; ++x) {
            const double along = std::clamp((x - (kCentre.x - kSide / 2.0)) / kSide, 0.0, 1.0);
            scene.col(x) *= 1.0 - (1.0 - dimmed) * along;
        }
    };
}

// Light that falls off along x across the print alone, to dimmed at its far side, while the
// ground beyond it stays lit: a print held up before a lit wall, turned from the lamp.
Lighting fallingOffOverPrint(const MarkerQuad& border, double dimmed) {
    return [=](cv::Mat& scene) {
        const MarkerQuad edge = printedEdgeAroundBorder(border);
        const std::vector<cv::Point> print(edge.begin(), edge.end());
        cv::Mat onPrint = cv::Mat::zeros(scene.size(), CV_8UC1);
        cv::fillConvexPoly(onPrint, print, cv::Scalar(255));
        const cv::Rect box = cv::boundingRect(print);
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x) {
                const double along = static_cast<double>(x - box.x) / box.width;
                if (onPrint.at<uchar>(y, x)) scene.at<float>(y, x) *= 1.0 - (1.0 - dimmed) * along;
            }
    };
}

// A shadow's straight edge through the marker's centre, turned 30 degrees from upright, the
// shadowed part at dimmed: an object's shadow, sharp but for the lens.
Lighting shadowEdge(double dimmed) {
    return [=](cv::Mat& scene) {
        const cv::Point2f normal(std::cos(0.52f), std::sin(0.52f));
        for (int y = 0; y < scene.rows; ++y)
            for (int x = 0; x < scene.cols; ++x)
                if ((cv::Point2f(x, y) - kCentre).dot(normal) > 0.0f)
                    scene.at<float>(y, x) *= dimmed;
    };
}

// A highlight on a glossy print: a Gaussian glow of sigma (a share of the side), saturating at
// its centre, offset from the marker's centre.
Lighting highlight(double sigma, cv::Point2f offset) {
    return [=](cv::Mat& scene) {
        const cv::Point2f at = kCentre + offset * kSide;
        const double s = sigma * kSide;
        for (int y = 0; y < scene.rows; ++y)
            for (int x = 0; x < scene.cols; ++x) {
                const double d2 = (x - at.x) * (x - at.x) + (y - at.y) * (y - at.y);
                scene.at<float>(y, x) += 300.0 * std::exp(-d2 / (2 * s * s));
            }
    };
}

// A fingertip over the marker's right edge, reaching `reach` (a share of the side) into it.
Lighting fingertip(double reach) {
    return [=](cv::Mat& scene) {
        const cv::Point centre(cvRound(kCentre.x + kSide * (0.5 + 0.45 - reach)),
                               cvRound(kCentre.y + 0.1 * kSide));
        const cv::Size axes(cvRound(0.45 * kSide), cvRound(0.22 * kSide));
        cv::ellipse(scene, centre, axes, 0, 0, 360, cv::Scalar(150), cv::FILLED, cv::LINE_AA);
        cv::ellipse(scene, centre, axes, 0, 90, 270, cv::Scalar(95), 3, cv::LINE_AA);
    };
}

cv::Mat litFrame(int id, const MarkerQuad& border, const Lighting& lighting) {
    cv::Mat frame = texturedBackground(3, 150.0);
    pasteOnBorder(frame, printedMarker(id), border);
    cv::Mat scene;
    frame.convertTo(scene, CV_32FC1);
    lighting(scene);
    scene.convertTo(frame, CV_8UC1);
    return photograph(frame);
}

}  // namespace

TEST(LightDetection, ReadsMarkersUnderUnevenLightAndNeverMisreadsThem) {
    const int id = 433;
    const struct {
        const char* what;
        Lighting lighting;
        bool read;  // else it may be refused, but never misread
        MarkerQuad border = kBorder;
    } cases[] = {
        {"light falling to a third across it", fallingOff(0.3), true},
        {"light falling to a fifth across it", fallingOff(0.2), true},
        {"light falling to a fifth across a small print, the ground lit",
         fallingOffOverPrint(kSmallPrint, 0.2), true, kSmallPrint},
        {"light falling to a fifth across a smaller print, the ground lit",
         fallingOffOverPrint(kSmallerPrint, 0.2), true, kSmallerPrint},
        {"a shadow's edge, the shadow at 0.7", shadowEdge(0.7), true},
        {"a shadow's edge, the shadow at 0.5", shadowEdge(0.5), true},
        {"a shadow's edge, the shadow at 0.4", shadowEdge(0.4), false},
        {"a shadow's edge, the shadow at 0.25", shadowEdge(0.25), false},
        {"a small highlight on the code", highlight(0.07, {0.1f, -0.1f}), false},
        {"a large highlight on the code", highlight(0.18, {0.0f, 0.0f}), false},
        {"a highlight on the border", highlight(0.1, {0.4f, 0.4f}), false},
        {"a fingertip over an edge", fingertip(0.1), false},
        {"a fingertip deep over an edge", fingertip(0.25), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<OrientedMarker> found;
        detectMarkersRobust(litFrame(id, c.border, c.lighting), kSceneSize, found);
        for (const OrientedMarker& marker : found) EXPECT_EQ(marker.id, id) << "a wrong id";
        if (!c.read) continue;
        EXPECT_EQ(found.size(), 1u);
        // Each corner where it is, from the printed top-left one, within a quarter pixel.
        for (size_t k = 0; !found.empty() && k < 4; ++k)
            EXPECT_LE(cv::norm(found[0].corners[k] - c.border[k]), 0.25) << "corner " << k;
    }
}
