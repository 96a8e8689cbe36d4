#include "printed_square.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "square_view.h"

namespace {

constexpr int kSupersampling = 4;
// Fine enough that a print never has to be enlarged much for the largest markers.
constexpr int kPrintCellPixels = 64;

double longestSide(const MarkerQuad& quad) {
    double longest = 0.0;
    for (int k = 0; k < 4; ++k) longest = std::max(longest, cv::norm(quad[(k + 1) % 4] - quad[k]));
    return longest;
}

// The print as seen levels, one channel of premultiplied grey and one of coverage (all 1), at
// about the resolution it is drawn at: averaging it down keeps its cell edges in place to a
// fraction of a pixel, which plain sampling of the full-size print would not.
cv::Mat litPrint(const PrintedSquare& print, const PrintLook& look, int side) {
    cv::Mat level;
    cv::resize(print.image, level, cv::Size(side, side), 0, 0, cv::INTER_AREA);
    level.convertTo(level, CV_32F, (look.paper - look.ink) / 255.0, look.ink);
    // From a print pixel's centre to the black square's coordinates.
    const double squareSide = side * (1.0 - 2.0 * print.inset);
    const auto onSquare = [&](int i) { return (i + 0.5 - side * print.inset) / squareSide; };
    for (int y = 0; y < side; ++y) {
        float* row = level.ptr<float>(y);
        const double v = 2.0 * (y + 0.5) / side - 1.0;
        for (int x = 0; x < side; ++x) {
            const double u = 2.0 * (x + 0.5) / side - 1.0;
            const cv::Point2d p(onSquare(x), onSquare(y));
            row[x] *= static_cast<float>(1.0 + look.shading[0] * u + look.shading[1] * v);
            row[x] = row[x] * static_cast<float>(lightAt(look.falloff, p)) +
                     static_cast<float>(glareAt(look.glare, p));
        }
    }
    cv::Mat lit;
    cv::merge(std::vector<cv::Mat>{level, cv::Mat::ones(level.size(), CV_32F)}, lit);
    return lit;
}

}  // namespace

double lightAt(const LightFalloff& falloff, cv::Point2d p) {
    if (falloff.dimmed == 1.0) return 1.0;
    const double width2 = falloff.across.dot(falloff.across);
    const cv::Vec2d offset(p.x - falloff.from.x, p.y - falloff.from.y);
    const double t = std::clamp(offset.dot(falloff.across) / width2, 0.0, 1.0);
    return 1.0 - (1.0 - falloff.dimmed) * t;
}

double glareAt(const Glare& glare, cv::Point2d p) {
    if (glare.peak == 0.0) return 0.0;
    const cv::Point2d d = p - glare.centre;
    return glare.peak * std::exp(-d.dot(d) / (2.0 * glare.sigma * glare.sigma));
}

PrintedSquare printedMarker(int id) {
    return {drawMarkerImage(id, kPrintCellPixels), kBorderInsetFraction};
}

void pastePrint(cv::Mat& scene, const PrintedSquare& print, const PrintLook& look,
                const MarkerQuad& border) {
    CV_Assert(scene.type() == CV_32FC3 && print.image.type() == CV_8UC1);
    const MarkerQuad edge = printedEdgeAroundBorder(border, print.inset);
    std::vector<cv::Point2f> corners(edge.begin(), edge.end());
    // One pixel of slack for the anti-aliased rim.
    const cv::Rect box =
        (cv::boundingRect(corners) + cv::Size(2, 2) - cv::Point(1, 1)) & cv::Rect({}, scene.size());
    if (box.empty()) return;

    const int side = std::clamp(static_cast<int>(std::ceil(longestSide(edge) * kSupersampling)), 8,
                                print.image.cols);
    const cv::Mat lit = litPrint(print, look, side);
    // Print pixel centres at whole numbers, its outer edge half a pixel out; the same
    // convention in the supersampled box, whose pixel (i, j) averages back to box pixel
    // (i / k, j / k).
    const float last = side - 0.5f;
    const MarkerQuad printCorners = {{{-0.5f, -0.5f}, {last, -0.5f}, {last, last}, {-0.5f, last}}};
    MarkerQuad inBox;
    for (int k = 0; k < 4; ++k) {
        inBox[k] = (edge[k] - cv::Point2f(box.tl()) + cv::Point2f(0.5f, 0.5f)) * kSupersampling -
                   cv::Point2f(0.5f, 0.5f);
    }
    const cv::Mat printToBox = cv::getPerspectiveTransform(printCorners.data(), inBox.data());
    cv::Mat fine, seen;
    cv::warpPerspective(lit, fine, printToBox, box.size() * kSupersampling, cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar::all(0));
    cv::resize(fine, seen, box.size(), 0, 0, cv::INTER_AREA);

    cv::Mat roi = scene(box);
    for (int y = 0; y < box.height; ++y) {
        const cv::Vec2f* s = seen.ptr<cv::Vec2f>(y);
        cv::Vec3f* p = roi.ptr<cv::Vec3f>(y);
        for (int x = 0; x < box.width; ++x) {
            const float premultiplied = s[x][0], coverage = s[x][1];
            for (int c = 0; c < 3; ++c) p[x][c] = p[x][c] * (1.0f - coverage) + premultiplied;
        }
    }
}
