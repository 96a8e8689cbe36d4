// The robust detection under the light of a real desk: light falling off across a marker, a
// shadow's hard edge over it, a highlight, a fingertip or a finger over its edge. Read where the
// marker can be told, and never read as another id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "detect_markers_robust.h"
#include "support/printed_scenes.h"

using namespace arv::detail;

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

// A finger laid over the print from outside it: a capsule of the given grey along its middle,
// darker to its sides as a cylinder lit from the front, from far outside the marker to its tip
// `reach` (a share of the side) inside the black square's edge where it enters, crossing the
// edge at `entry` (from the marker's centre, in sides) along `inward`.
Lighting finger(cv::Point2f entry, cv::Point2f inward, double reach, double grey) {
    return [=](cv::Mat& scene) {
        const cv::Point2f direction = inward / static_cast<float>(cv::norm(inward));
        const cv::Point2f at = kCentre + entry * kSide;
        const cv::Point2f tip = at + direction * static_cast<float>(reach * kSide);
        const cv::Point2f base = at - direction * kSide;
        const double radius = 0.18 * kSide;
        const cv::Point2f axis = tip - base;
        for (int y = 0; y < scene.rows; ++y)
            for (int x = 0; x < scene.cols; ++x) {
                const cv::Point2f p(static_cast<float>(x), static_cast<float>(y));
                const float t = std::clamp((p - base).dot(axis) / axis.dot(axis), 0.0f, 1.0f);
                const double d = cv::norm(p - (base + axis * t)) / radius;
                if (d < 1.0) scene.at<float>(y, x) = grey * (0.6 + 0.4 * std::sqrt(1.0 - d * d));
            }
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
        double cornerPixels = 0.25;  // how far each corner may lie from where it is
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
        {"a small highlight on the code", highlight(0.07, {0.1f, -0.1f}), true},
        {"a large highlight on the code", highlight(0.18, {0.0f, 0.0f}), false},
        {"a highlight on the border", highlight(0.1, {0.4f, 0.4f}), true},
        {"a highlight over the border's middle", highlight(0.15, {0.45f, 0.0f}), true},
        {"a highlight over the top border", highlight(0.1, {0.0f, -0.45f}), true},
        {"a highlight on the code's left side", highlight(0.12, {-0.3f, 0.1f}), true},
        {"a highlight between the centre and a corner", highlight(0.14, {0.2f, 0.2f}), true},
        // The corner under it is saturated: its sides show only as far as the highlight.
        {"a highlight over a corner, cutting it off the dark square",
         highlight(0.16, {0.45f, -0.45f}), true, kBorder, 0.5},
        {"a fingertip over an edge", fingertip(0.1), false},
        {"a fingertip deep over an edge", fingertip(0.25), false},
        // A finger hides cells of the margin, the border and the code: those are unknown. A dark
        // one joins the black square to the background it reaches over, and may go unread.
        {"a light finger over the right edge", finger({0.5f, 0.1f}, {-1, 0}, 0.2, 200), true},
        {"a mid-toned finger over the right edge", finger({0.5f, 0.1f}, {-1, 0}, 0.2, 150), true},
        {"a light finger over the top edge", finger({0.1f, -0.5f}, {0, 1}, 0.15, 200), true},
        {"a light finger over the top-left corner", finger({-0.5f, -0.5f}, {1, 1}, 0.1, 200), true},
        {"a finger over the bottom-left corner", finger({-0.5f, 0.5f}, {1, -1}, 0.08, 170), true},
        {"a dark finger over the right edge", finger({0.5f, -0.1f}, {-1, 0.3f}, 0.2, 90), false},
        {"a dark finger over a corner", finger({-0.5f, 0.5f}, {1, -1}, 0.15, 90), false},
        {"a dark finger deep over the code", finger({0.5f, 0.0f}, {-1, 0}, 0.45, 90), false},
        {"a light finger deep over the code", finger({0.0f, -0.5f}, {0, 1}, 0.45, 200), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<OrientedMarker> found;
        detectMarkersRobust(litFrame(id, c.border, c.lighting), kSceneSize, found);
        for (const OrientedMarker& marker : found) EXPECT_EQ(marker.id, id) << "a wrong id";
        if (!c.read) continue;
        EXPECT_EQ(found.size(), 1u);
        // Each corner where it is, from the printed top-left one.
        for (size_t k = 0; !found.empty() && k < 4; ++k)
            EXPECT_LE(cv::norm(found[0].corners[k] - c.border[k]), c.cornerPixels)
                << "corner " << k;
    }
}
