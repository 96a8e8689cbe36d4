#include "outer_outlines.h"

#include <algorithm>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

namespace arv::detail {

namespace {

// Border following (Suzuki and Abe) as cv::findContours does it with a two-level hierarchy:
// pixels 1 are dark, a boundary followed is marked 2, and where it leaves a pixel on its
// right-hand side, 2 with the sign bit set, so that the scan does not start there again.
constexpr signed char kDark = 1, kFollowed = 2, kRightBound = static_cast<signed char>(2 | -128);

// The eight neighbours counter-clockwise from the right (y down), twice over so that a search
// may run on past the last.
constexpr int kDirectionX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDirectionY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Follows the boundary that starts at start (whose pixel is at `pixels`; for a hole, the dark
// pixel left of the hole's first), marking it; its points go to points unless that is null.
// offsets[s] is the step in memory to the neighbour in direction s.
void follow(signed char* pixels, const int offsets[16], cv::Point start, bool hole,
            Contour* points) {
    signed char* const first = pixels;
    int s = hole ? 0 : 4;
    const int searchEnd = s;
    signed char* next;
    do {
        s = (s - 1) & 7;
        next = first + offsets[s];
    } while (*next == 0 && s != searchEnd);
    if (s == searchEnd) {  // a lone pixel
        *first = kRightBound;
        if (points) points->push_back(start);
        return;
    }
    signed char* const second = next;
    signed char* current = first;
    cv::Point point = start;
    for (;;) {
        const int end = s;
        signed char* ahead = current;
        while (s < 15) {
            ahead = current + offsets[++s];
            if (*ahead != 0) break;
        }
        s &= 7;
        if (static_cast<unsigned>(s - 1) < static_cast<unsigned>(end))
            *current = kRightBound;
        else if (*current == kDark)
            *current = kFollowed;
        if (points) points->push_back(point);
        point.x += kDirectionX[s], point.y += kDirectionY[s];
        if (ahead == first && current == second) break;
        current = ahead;
        s = (s + 4) & 7;
    }
}

// The pixels of row from x to x + 15 of which one is dark (any label) and the one before it
// is not, or the other way round, as bits: only there can a boundary start, and the labels of
// followed boundaries change along a region's row far more often.
int changesAt(const signed char* row, int x) {
    const cv::v_int8x16 zero = cv::v_setzero_s8();
    return cv::v_signmask((cv::v_load(row + x) == zero) != (cv::v_load(row + x - 1) == zero));
}

}  // namespace

void findOuterOutlines(const cv::Mat& image, int minPoints, std::vector<Contour>& outlines) {
    CV_Assert(image.type() == CV_8UC1);
    outlines.clear();
    // A zero border of one pixel, so that no boundary runs off the image.
    const int width = image.cols + 2, height = image.rows + 2;
    cv::Mat labels(height, width, CV_8UC1, cv::Scalar(0));
    cv::threshold(image, labels(cv::Rect(1, 1, image.cols, image.rows)), 0, kDark,
                  cv::THRESH_BINARY);
    const int step = static_cast<int>(labels.step[0]);
    int offsets[16];
    for (int s = 0; s < 16; ++s) offsets[s] = kDirectionX[s % 8] + kDirectionY[s % 8] * step;
    Contour points;
    // A boundary starts where a pixel differs from the one before it. The row's changes are
    // found sixteen pixels at a time (a textured frame's rows change every few pixels, its
    // plain parts seldom), and found again after a boundary is followed, which may have
    // marked pixels of the row further on.
    const auto boundaryAt = [&](signed char* row, int x, int y) {
        const signed char p = row[x], previous = row[x - 1];
        if (previous == 0 && p == kDark) {
            points.clear();
            follow(row + x, offsets, {x - 1, y - 1}, false, &points);
            if (static_cast<int>(points.size()) >= minPoints) outlines.push_back(points);
            return true;
        }
        if (p == 0 && previous >= 1) {
            follow(row + x - 1, offsets, {x - 2, y - 1}, true, nullptr);
            return true;
        }
        return false;
    };
    for (int y = 1; y < height - 1; ++y) {
        signed char* const row = reinterpret_cast<signed char*>(labels.ptr(y));
        int x = 1;
#if CV_SIMD128
        for (; x + 16 <= width; x += 16) {
            for (int changes = changesAt(row, x); changes != 0;) {
                const int at = static_cast<int>(trailingZeros32(changes));
                const int later = ~((2 << at) - 1);  // the bits after this one
                changes = boundaryAt(row, x + at, y) ? changesAt(row, x) & later : changes & later;
            }
        }
#endif
        for (; x < width; ++x)
            if ((row[x] == 0) != (row[x - 1] == 0)) boundaryAt(row, x, y);
    }
    // cv::findContours lists the regions last found first.
    std::reverse(outlines.begin(), outlines.end());
}

}  // namespace arv::detail
