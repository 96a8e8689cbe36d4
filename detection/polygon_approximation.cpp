#include "polygon_approximation.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace arv::detail {

// The steps of OpenCV 4's Ramer-Douglas-Peucker approximation of a closed curve, in its order.
// Its distances are products of integer coordinates in doubles, exact, and so are the 32-bit
// ones here for points of a frame at most 32767 pixels across; the comparisons with epsilon
// stay in doubles.
namespace {

// A run of contour indices from start to end, wrapping around the end of the contour.
struct Slice {
    int start, end;
};

// Vertices of the simplified polygon, and the slices still to simplify: each of them gives at
// least one vertex more. The clean-up at the end removes at most one vertex in two, so ten or
// more mean at least five vertices in the end.
constexpr size_t kTooManyVertices = 10;

struct Simplification {
    std::vector<cv::Point> vertices;
    std::vector<Slice> pending;
    size_t limit;  // of vertices and pending slices together, past which it gives up

    explicit Simplification(size_t limit) : limit(limit) {
        const size_t expected = std::min(limit, kTooManyVertices);
        vertices.reserve(expected);
        pending.reserve(expected);
    }
    bool full() const { return vertices.size() + pending.size() >= limit; }
};

int next(int index, int count) { return index + 1 < count ? index + 1 : 0; }

// A point of the contour and its distance, 0 and -1 when no point lies off the reference.
struct Farthest {
    int64_t distance = 0;
    int index = -1;
};

// Four points as 16-bit pairs (x - origin.x, y - origin.y); origin holds (x, y, x, y).
__m128i offsetsFrom(const cv::Point* points, __m128i origin) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(points));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(points + 2));
    return _mm_packs_epi32(_mm_sub_epi32(first, origin), _mm_sub_epi32(second, origin));
}

// The first point of points[begin, end) farthest from the reference, if above 0: four points
// at a time, each lane keeping its first maximum, without branching on the comparisons (along
// a pixel outline they go either way at random). distance maps the 16-bit offsets of four
// points from origin to their int32 distances, distanceOf does one point.
template <typename Distances, typename Distance>
Farthest firstFarthest(const Contour& points, int begin, int end, cv::Point origin,
                       Distances distances, Distance distanceOf) {
    const __m128i originPairs = _mm_set_epi32(origin.y, origin.x, origin.y, origin.x);
    __m128i best = _mm_setzero_si128(), bestIndex = _mm_set1_epi32(-1);
    __m128i index = _mm_set_epi32(begin + 3, begin + 2, begin + 1, begin);
    int i = begin;
    for (; i + 4 <= end; i += 4) {
        const __m128i d = distances(offsetsFrom(&points[i], originPairs));
        const __m128i farther = _mm_cmpgt_epi32(d, best);
        best = _mm_or_si128(_mm_and_si128(farther, d), _mm_andnot_si128(farther, best));
        bestIndex =
            _mm_or_si128(_mm_and_si128(farther, index), _mm_andnot_si128(farther, bestIndex));
        index = _mm_add_epi32(index, _mm_set1_epi32(4));
    }
    alignas(16) int32_t laneDistances[4], laneIndices[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(laneDistances), best);
    _mm_store_si128(reinterpret_cast<__m128i*>(laneIndices), bestIndex);
    Farthest farthest;
    for (int k = 0; k < 4; ++k) {
        if (laneDistances[k] > farthest.distance ||
            (laneDistances[k] == farthest.distance && laneIndices[k] < farthest.index))
            farthest = {laneDistances[k], laneIndices[k]};
    }
    for (; i < end; ++i) {
        const int64_t d = distanceOf(points[i] - origin);
        if (d > farthest.distance) farthest = {d, i};
    }
    return farthest;
}

// The same over the points strictly after first and before last, going round the contour.
template <typename Distances, typename Distance>
Farthest firstFarthestBetween(const Contour& points, int first, int last, Distances distances,
                              Distance distanceOf) {
    const cv::Point origin = points[first];
    const int count = static_cast<int>(points.size());
    if (first < last) return firstFarthest(points, first + 1, last, origin, distances, distanceOf);
    const Farthest beforeEnd =
        firstFarthest(points, first + 1, count, origin, distances, distanceOf);
    const Farthest afterStart = firstFarthest(points, 0, last, origin, distances, distanceOf);
    return afterStart.distance > beforeEnd.distance ? afterStart : beforeEnd;
}

// Three rounds of "the first point farthest from the start", each starting from the last one's
// answer, as OpenCV looks for two far apart points to split the curve at.
void splitAtFarthestPoints(const Contour& contour, double eps2, Simplification& simplification) {
    int start = 0, end = 0;
    int64_t maxDistance = 0;
    for (int round = 0; round < 3; ++round) {
        start = end;
        const Farthest farthest = firstFarthestBetween(
            contour, start, start, [](__m128i offsets) { return _mm_madd_epi16(offsets, offsets); },
            [](cv::Point offset) {
                return int64_t{offset.x} * offset.x + int64_t{offset.y} * offset.y;
            });
        maxDistance = farthest.distance;
        if (farthest.index >= 0) end = farthest.index;
    }
    if (static_cast<double>(maxDistance) <= eps2) {
        simplification.vertices.push_back(contour[start]);
        return;
    }
    simplification.pending.push_back({end, start});
    simplification.pending.push_back({start, end});
}

// Splits each slice at its point farthest from its chord until every chord is close enough;
// false once there are more vertices and slices than its limit.
bool splitSlices(const Contour& contour, double eps2, Simplification& simplification) {
    const int count = static_cast<int>(contour.size());
    while (!simplification.pending.empty()) {
        if (simplification.full()) return false;
        const Slice slice = simplification.pending.back();
        simplification.pending.pop_back();
        const cv::Point start = contour[slice.start];
        const cv::Point end = contour[slice.end];
        bool closeEnough = true;
        Farthest farthest;
        if (next(slice.start, count) != slice.end) {
            const int64_t dx = end.x - start.x, dy = end.y - start.y;
            // (y - start.y) dx - (x - start.x) dy, from 16-bit pairs (x, y) times (-dy, dx).
            const __m128i chord = _mm_set1_epi32(static_cast<int>(
                static_cast<uint32_t>(dx) << 16 | (static_cast<uint32_t>(-dy) & 0xffff)));
            farthest = firstFarthestBetween(
                contour, slice.start, slice.end,
                [chord](__m128i offsets) {
                    const __m128i cross = _mm_madd_epi16(offsets, chord);
                    const __m128i sign = _mm_srai_epi32(cross, 31);
                    return _mm_sub_epi32(_mm_xor_si128(cross, sign), sign);
                },
                [=](cv::Point offset) { return std::abs(offset.y * dx - offset.x * dy); });
            const double maxDist = static_cast<double>(farthest.distance);
            const double ddx = static_cast<double>(dx), ddy = static_cast<double>(dy);
            closeEnough = maxDist * maxDist <= eps2 * (ddx * ddx + ddy * ddy);
        }
        if (closeEnough) {
            simplification.vertices.push_back(start);
        } else {
            simplification.pending.push_back({farthest.index, slice.end});
            simplification.pending.push_back({slice.start, farthest.index});
        }
    }
    return true;
}

// OpenCV's clean-up: drops a vertex that lies almost on the segment between its neighbours.
int removeStraightVertices(cv::Point* vertices, int count, double eps2) {
    int remaining = count;
    int pos = count - 1;
    cv::Point start = vertices[pos];
    pos = next(pos, count);
    int write = pos;
    cv::Point pt = vertices[pos];
    pos = next(pos, count);
    for (int i = 0; i < count && remaining > 2; ++i) {
        const cv::Point end = vertices[pos];
        pos = next(pos, count);
        const double dx = end.x - start.x, dy = end.y - start.y;
        const double dist = std::fabs((pt.x - start.x) * dy - (pt.y - start.y) * dx);
        const double innerProduct =
            (pt.x - start.x) * (end.x - pt.x) + (pt.y - start.y) * (end.y - pt.y);
        if (dist * dist <= 0.5 * eps2 * (dx * dx + dy * dy) && dx != 0 && dy != 0 &&
            innerProduct >= 0) {
            --remaining;
            vertices[write] = start = end;
            write = next(write, count);
            pt = vertices[pos];
            pos = next(pos, count);
            ++i;
            continue;
        }
        vertices[write] = start = pt;
        write = next(write, count);
        pt = end;
    }
    return remaining;
}

// The simplified polygon in vertices, or false once it has more vertices and slices than limit.
bool simplify(const Contour& contour, double epsilon, size_t limit,
              std::vector<cv::Point>& vertices) {
    vertices.clear();
    if (contour.empty()) return true;
    const double eps2 = epsilon * epsilon;
    Simplification simplification(limit);
    splitAtFarthestPoints(contour, eps2, simplification);
    if (!splitSlices(contour, eps2, simplification)) return false;
    vertices = std::move(simplification.vertices);
    vertices.resize(
        removeStraightVertices(vertices.data(), static_cast<int>(vertices.size()), eps2));
    return true;
}

}  // namespace

bool approximatesQuadrilateral(const Contour& contour, double epsilon,
                               std::vector<cv::Point>& corners) {
    std::vector<cv::Point> vertices;
    if (!simplify(contour, epsilon, kTooManyVertices, vertices) || vertices.size() != 4)
        return false;
    corners = std::move(vertices);
    return true;
}

void approximatePolygon(const Contour& contour, double epsilon, std::vector<cv::Point>& polygon) {
    simplify(contour, epsilon, std::numeric_limits<size_t>::max(), polygon);
}

}  // namespace arv::detail
