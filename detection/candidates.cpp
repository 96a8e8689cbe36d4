/*
 * Filters contours down to convex four-cornered shapes and gives their corners one turning
 * direction. The tests run in sequence on a single reused curve buffer, and a candidate is
 * appended only once they have all passed.
 */
#include "candidates.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "polygon_approximation.h"

namespace arv::detail {

// The cross product of the edges leaving corner 0. With y pointing down, (0,0), (10,0), (10,10)
// gives 10 * 10 - 0 * 10 = 100, positive for clockwise.
double cornerOrientation(const std::vector<cv::Point>& corners) {
    const cv::Point a = corners[1] - corners[0];
    const cv::Point b = corners[2] - corners[0];
    return static_cast<double>(a.x * b.y - a.y * b.x);
}

namespace {

float smallestSquaredSide(const std::vector<cv::Point>& polygon) {
    float minDist = 1e11f;
    for (size_t j = 0; j < 4; ++j) {
        const cv::Point side = polygon[j] - polygon[(j + 1) % 4];
        minDist = std::min(minDist, static_cast<float>(side.dot(side)));
    }
    return minDist;
}

}  // namespace

void findCandidates(const std::vector<Contour>& contours, std::vector<Marker>& candidates,
                    float minSquaredSideLength) {
    std::vector<cv::Point> approxCurve;
    for (const Contour& contour : contours) {
        const double epsilon = static_cast<double>(contour.size()) * 0.05;
        if (!approximatesQuadrilateral(contour, epsilon, approxCurve)) continue;
        if (!cv::isContourConvex(approxCurve)) continue;
        if (minSquaredSideLength > smallestSquaredSide(approxCurve)) continue;

        Marker& m = candidates.emplace_back();
        m.corners = approxCurve;
        // Swapping corners 1 and 3 reverses the direction and leaves corner 0 first.
        if (cornerOrientation(m.corners) < 0.0) std::swap(m.corners[1], m.corners[3]);
    }
}

}  // namespace arv::detail
