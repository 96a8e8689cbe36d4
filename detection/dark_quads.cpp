#include "dark_quads.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "marker_layout.h"
#include "outer_outlines.h"
#include "polygon_approximation.h"
#include "square_ring.h"
#include "visible_edges_quad.h"

namespace arv::detail {

namespace {

// How far the outline may stray from its polygon, as a fraction of the outline's length; for a
// thin outline (a square seen nearly edge-on) at most this share of its area over its length,
// about half its width, so that its short sides are not cut off as bumps of the long ones.
constexpr double kApproximationAccuracy = 0.05;
constexpr double kThinAccuracy = 1.5;
constexpr double kHullAccuracyFactor = 1.5;
// Leaves room for the specks and blurred corners that the hull fallback below deals with.
constexpr double kMaxOutlinePerBoxSide = 2.3;
// A region is more ragged where the square's outline runs on inside it: at the frame's edge, or
// where a light finger over the border breaks the ring open; one far more ragged than that is
// texture, whose hull is the costliest to look into.
constexpr double kMaxRaggedOutlinePerBoxSide = 7.0;
// The shortest side against the longest: a square seen at 80 degrees is still above it.
constexpr float kMinSideRatio = 0.1f;
constexpr float kMinSidePixels = 3.0f;
// A square cut by the frame's edge may go on beyond it by up to this many steps of this share
// of its depth.
constexpr int kBeyondFrameSteps = 6;
constexpr float kBeyondFrameStep = 0.04f;
// Squares joined to something dark are looked for in the dark regions eroded by this many
// pixels.
constexpr int kBridgeErosion = 2;
// The erosion takes kBridgeErosion pixels off both sides of the border ring, a cell wide: in a
// square of fewer pixels a side than this (grown back) no ring was left, only code cells.
constexpr float kMinJoinedSide = 2.0f * kBridgeErosion * kSquareCells;
// A marker's paper margin is light in the dark regions but where something dark crosses it:
// squares that are as likely texture are guessed only where less than this share of the points
// half a cell beyond their sides (so many a side) are dark.
constexpr float kMaxMarginDarkShare = 0.5f;
constexpr float kMarginRingCells = 0.5f;
constexpr int kRingSamplesPerSide = 16;
// At the frame's edge they must also lie on their outline: at least this share of the points on
// their sides dark.
constexpr float kMinCutSideDarkShare = 0.6f;
// Two outlines are of one square when their centres and sides differ by less than this share of
// the side.
constexpr float kSameSquareShare = 0.1f;
// A square found from the visible parts of its sides is guessed besides the outline's polygon
// when a corner of the two lies farther apart than this (cells).
constexpr float kSameCornerCells = 0.5f;
// Two guesses of one region whose corners lie this near (pixels) are the same square.
constexpr float kSameGuessPixels = 1.0f;
// At the frame's edge, a diagonal step of a pixel apart (sqrt 2) still is.
constexpr float kSameCutGuessPixels = 1.5f;

float sideLength(const std::vector<cv::Point>& polygon, int k) {
    const cv::Point d = polygon[(k + 1) % 4] - polygon[k];
    return std::sqrt(static_cast<float>(d.dot(d)));
}

bool plausibleSides(const std::vector<cv::Point>& polygon) {
    float shortest = 1e30f, longest = 0.0f;
    for (int k = 0; k < 4; ++k) {
        shortest = std::min(shortest, sideLength(polygon, k));
        longest = std::max(longest, sideLength(polygon, k));
    }
    return shortest >= kMinSidePixels && shortest >= kMinSideRatio * longest;
}

// Clockwise as seen in the image: the cross product of the first two sides is positive.
Quad clockwiseQuad(const std::vector<cv::Point>& polygon) {
    const cv::Point a = polygon[1] - polygon[0], b = polygon[2] - polygon[0];
    Quad quad;
    for (int k = 0; k < 4; ++k) quad[k] = polygon[k];
    if (a.cross(b) < 0) std::swap(quad[1], quad[3]);
    return quad;
}

// A convex region's outline has at most two boundary pixels per pixel of its bounding box's
// half perimeter (all sides straight along the pixel grid); ragged regions, most of what a
// textured photo gives, have more: more than perBoxSide, and they are dropped before any
// approximation.
bool compactOutline(const std::vector<cv::Point>& outline, double perBoxSide) {
    const cv::Rect box = cv::boundingRect(outline);
    return static_cast<double>(outline.size()) <= perBoxSide * (box.width + box.height);
}

// The outline's convex hull, as cv::convexHull gives it. Each corner of a hull is the leftmost or
// the rightmost point of its row, and cv::convexHull keeps no point that lies between two
// corners: the other points, most of a long outline, are left out before the hull is sought.
void convexHullOf(const std::vector<cv::Point>& outline, std::vector<cv::Point>& hull) {
    const cv::Rect box = cv::boundingRect(outline);
    std::vector<int> leftmost(box.height, box.x + box.width), rightmost(box.height, box.x - 1);
    for (const cv::Point& p : outline) {
        const int row = p.y - box.y;
        leftmost[row] = std::min(leftmost[row], p.x);
        rightmost[row] = std::max(rightmost[row], p.x);
    }
    std::vector<cv::Point> extremes;
    for (const cv::Point& p : outline)
        if (p.x == leftmost[p.y - box.y] || p.x == rightmost[p.y - box.y]) extremes.push_back(p);
    cv::convexHull(extremes, hull);
}

// The polygon of an outline, or, where a speck touching the square or a corner rounded by blur
// gives it an extra vertex, the polygon of its convex hull at a coarser accuracy (the hull is
// then left in hull, else hull is left as it was).
bool outlineQuadrilateral(const std::vector<cv::Point>& outline, std::vector<cv::Point>& polygon,
                          std::vector<cv::Point>& hull) {
    const double areaPerLength = cv::contourArea(outline) / cv::arcLength(outline, true);
    const double epsilon = std::min(kApproximationAccuracy * static_cast<double>(outline.size()),
                                    kThinAccuracy * areaPerLength);
    if (!approximatesQuadrilateral(outline, epsilon, polygon)) {
        convexHullOf(outline, hull);
        approximatePolygon(hull, kHullAccuracyFactor * epsilon, polygon);
    }
    return polygon.size() == 4 && cv::isContourConvex(polygon) && plausibleSides(polygon);
}

// Whether the outline comes to the frame's edge, or the ring of pixels inside it.
bool reachesFrameEdge(const std::vector<cv::Point>& outline, cv::Size frame) {
    return std::any_of(outline.begin(), outline.end(), [&](cv::Point p) {
        return p.x <= 2 || p.y <= 2 || p.x >= frame.width - 3 || p.y >= frame.height - 3;
    });
}

// A square with a side along the frame's edge may end there or go on beyond: the same square
// with that side moved out, away from the opposite side, along the two sides that meet it.
void addBeyondFrameGuesses(const Quad& square, cv::Size frame, SquareGuesses& guesses) {
    for (int k = 0; k < 4; ++k) {
        const cv::Point2f& a = square[k];
        const cv::Point2f& b = square[(k + 1) % 4];
        if (!alongFrameEdge(a, b, frame)) continue;
        const cv::Point2f& c = square[(k + 2) % 4];
        const cv::Point2f& d = square[(k + 3) % 4];
        for (int step = 1; step <= kBeyondFrameSteps; ++step) {
            const float grow = 1.0f + kBeyondFrameStep * step;
            Quad guess = square;
            guess[(k + 1) % 4] = c + (b - c) * grow;
            guess[k] = d + (a - d) * grow;
            guesses.push_back(guess);
        }
    }
}

// The square grown outwards by `by` pixels on every side: each corner moves along the bisector
// of its angle, by/sin(angle/2), which is exact for any convex quadrilateral.
Quad grownBy(const Quad& quad, float by) {
    Quad grown;
    for (int k = 0; k < 4; ++k) {
        const cv::Point2f toPrevious = quad[(k + 3) % 4] - quad[k],
                          toNext = quad[(k + 1) % 4] - quad[k];
        const cv::Point2f a = toPrevious / static_cast<float>(cv::norm(toPrevious));
        const cv::Point2f b = toNext / static_cast<float>(cv::norm(toNext));
        const cv::Point2f inward = a + b;
        const float halfSine = static_cast<float>(cv::norm(a - b)) / 2.0f;
        grown[k] = quad[k] - inward / static_cast<float>(cv::norm(inward)) * (by / halfSine);
    }
    return grown;
}

// Whether one of the first `count` regions guesses the square.
bool foundAlready(const Quad& square, const std::vector<SquareGuesses>& regions, size_t count) {
    return std::any_of(regions.begin(), regions.begin() + count, [&](const SquareGuesses& guesses) {
        return sameSquare(guesses.front(), square);
    });
}

// Whether each corner of a lies within reach (pixels) of a corner of b.
bool cornersWithin(const Quad& a, const Quad& b, float reach) {
    return std::all_of(a.begin(), a.end(), [&](const cv::Point2f& p) {
        return std::any_of(b.begin(), b.end(),
                           [&](const cv::Point2f& q) { return cv::norm(p - q) < reach; });
    });
}

// Half a cell of the square (seven cells a side), in pixels.
float halfCell(const Quad& square) {
    return kSameCornerCells * meanSideLength(square) / kSquareCells;
}

// Whether the points half a cell beyond the square's sides are mostly light in dark.
bool lightMargin(const Quad& square, const cv::Mat& dark) {
    return darkShareOnRing(square, kMarginRingCells, kRingSamplesPerSide, dark) <
           kMaxMarginDarkShare;
}

// A region at the frame's edge is guessed with the squares going on beyond it, each read in turn,
// and texture that runs into the edge gives many such regions: a square is guessed there only
// where its sides lie on dark and its margin is light, as a marker's cut by the edge shows.
bool cutSquareAtFrameEdge(const Quad& square, const cv::Mat& dark) {
    return darkShareOnRing(square, 0.0f, kRingSamplesPerSide, dark) >= kMinCutSideDarkShare &&
           lightMargin(square, dark);
}

// A marker's square whose paper margin is dim where it meets something dark (a stripe of the
// background under light that falls off, the dark side of a shadow's edge) joins it through a
// bridge of pixels: the region is no quadrilateral, or only the one of the paper's edge around
// it; so does the dark outline of a light finger laid over the square's edge, whose light middle
// breaks the border ring open. Eroding the dark regions breaks bridges up to twice the erosion
// wide: squares that then stand alone (or their hulls, where a finger broke the ring), large
// enough to keep their ring, their margin light in dark but for the bridges, and not found
// before, are guessed, grown back by what the erosion took. inside is dark with the frame's
// outermost pixels cleared.
void addSquaresJoinedThinly(const cv::Mat& dark, cv::Mat inside, int minPoints,
                            std::vector<SquareGuesses>& regions) {
    const int width = 2 * kBridgeErosion + 1;
    cv::erode(inside, inside, cv::getStructuringElement(cv::MORPH_RECT, {width, width}));
    std::vector<Contour> outlines;
    findOuterOutlines(inside, minPoints, outlines);
    std::vector<cv::Point> polygon, hull;
    const size_t found = regions.size();
    for (const Contour& outline : outlines) {
        if (reachesFrameEdge(outline, inside.size())) continue;
        Quad square;
        hull.clear();
        if (compactOutline(outline, kMaxOutlinePerBoxSide) &&
            outlineQuadrilateral(outline, polygon, hull)) {
            square = clockwiseQuad(polygon);
        } else {
            if (!compactOutline(outline, kMaxRaggedOutlinePerBoxSide)) continue;
            if (hull.empty()) convexHullOf(outline, hull);
            if (!quadFromVisibleEdges(hull, inside.size(), square)) continue;
        }
        square = grownBy(square, static_cast<float>(kBridgeErosion));
        if (meanSideLength(square) >= kMinJoinedSide && lightMargin(square, dark) &&
            !foundAlready(square, regions, found))
            regions.push_back({square});
    }
}

// The square and, where it reaches the frame's edge, the ones going on beyond it: one region.
void addGuesses(const Quad& square, cv::Size frame, std::vector<SquareGuesses>& regions) {
    SquareGuesses& guesses = regions.emplace_back(SquareGuesses{square});
    addBeyondFrameGuesses(square, frame, guesses);
}

// The outer outlines, of at least minPoints points, of the dark regions in inside: dark with the
// frame's outermost pixels cleared, since a square that reaches the frame's edge must not join
// there whatever else is dark along it.
void findOutlines(const cv::Mat& dark, int minPoints, cv::Mat& inside,
                  std::vector<Contour>& contours) {
    inside = dark.clone();
    cv::rectangle(inside, cv::Rect(cv::Point(0, 0), dark.size()), cv::Scalar(0));
    findOuterOutlines(inside, minPoints, contours);
}

}  // namespace

bool sameSquare(const Quad& a, const Quad& b) {
    const float side = meanSideLength(a);
    return cv::norm(quadCentre(a) - quadCentre(b)) < kSameSquareShare * side &&
           std::abs(meanSideLength(b) - side) < kSameSquareShare * side;
}

void findDarkQuads(const cv::Mat& dark, int minPoints, std::vector<SquareGuesses>& regions) {
    regions.clear();
    std::vector<Contour> contours;
    cv::Mat inside;
    findOutlines(dark, minPoints, inside, contours);
    std::vector<cv::Point> polygon, hull;
    for (size_t i = 0; i < contours.size(); ++i) {
        const bool compact = compactOutline(contours[i], kMaxOutlinePerBoxSide);
        // A region at the frame's edge is cut there: only the sides it shows count, and where
        // the square reaches the edge with no paper beyond, its outline runs on inside the
        // square, which only the hull closes. The hull also closes notches that a fingertip or
        // a highlight bites into the square.
        const bool atFrameEdge = reachesFrameEdge(contours[i], dark.size());
        Quad quad;
        hull.clear();
        if (compact && !atFrameEdge && outlineQuadrilateral(contours[i], polygon, hull)) {
            SquareGuesses& guesses = regions.emplace_back(SquareGuesses{clockwiseQuad(polygon)});
            // A highlight biting into a corner cuts it off the polygon; the straight parts of
            // the four sides still show where it lies.
            if (quadFromVisibleEdges(contours[i], dark.size(), quad) &&
                !cornersWithin(quad, guesses.front(), halfCell(guesses.front())))
                guesses.push_back(quad);
            continue;
        }
        if (hull.empty() && compactOutline(contours[i], kMaxRaggedOutlinePerBoxSide))
            convexHullOf(contours[i], hull);
        const bool fromHull = !hull.empty() && quadFromVisibleEdges(hull, dark.size(), quad);
        const auto worthGuessing = [&](const Quad& square) {
            return !atFrameEdge || cutSquareAtFrameEdge(square, dark);
        };
        if (fromHull && worthGuessing(quad)) addGuesses(quad, dark.size(), regions);
        // Something dark laid over the square's edge (a finger) joins its region and widens
        // the hull beyond the square: the outline's own straight runs still show its sides.
        // At the frame's edge the two differ by a pixel step where the edge cuts the outline,
        // and each guess of theirs, most of them beyond the frame, is read.
        Quad own;
        const float sameGuess = atFrameEdge ? kSameCutGuessPixels : kSameGuessPixels;
        if (quadFromVisibleEdges(contours[i], dark.size(), own) &&
            (!fromHull || !cornersWithin(quad, own, sameGuess)) && worthGuessing(own))
            addGuesses(own, dark.size(), regions);
    }
    addSquaresJoinedThinly(dark, std::move(inside), minPoints, regions);
}

void findSeparateDarkQuads(const cv::Mat& dark, int minPoints, std::vector<Quad>& squares) {
    squares.clear();
    std::vector<Contour> contours;
    cv::Mat inside;
    findOutlines(dark, minPoints, inside, contours);
    std::vector<cv::Point> polygon, hull;
    for (const Contour& outline : contours) {
        if (compactOutline(outline, kMaxOutlinePerBoxSide) &&
            !reachesFrameEdge(outline, dark.size()) && outlineQuadrilateral(outline, polygon, hull))
            squares.push_back(clockwiseQuad(polygon));
    }
}

}  // namespace arv::detail
