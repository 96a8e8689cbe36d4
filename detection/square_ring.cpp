/*
 * Samples a mask along an outline laid out in the unit square and carried into the image by the
 * square's own homography, so the offset foreshortens with the square.
 */
#include "square_ring.h"

#include <opencv2/imgproc.hpp>

#include "marker_layout.h"

namespace arv::detail {

float darkShareOnRing(const Quad& square, float outCells, int samplesPerSide, const cv::Mat& dark) {
    const cv::Point2f unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float out = outCells / kSquareCells;
    const cv::Point2f ring[4] = {
        {-out, -out}, {1 + out, -out}, {1 + out, 1 + out}, {-out, 1 + out}};
    const cv::Matx33f toSquare = cv::getPerspectiveTransform(unit, square.data());
    int inMask = 0, inDark = 0;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < samplesPerSide; ++i) {
            // Half steps keep samples off the corners, which two sides share: four samples fall at
            // 0.125, 0.375, 0.625 and 0.875 of a side.
            const float t = (i + 0.5f) / samplesPerSide;
            const cv::Point2f u = ring[k] + t * (ring[(k + 1) % 4] - ring[k]);
            const cv::Vec3f p = toSquare * cv::Vec3f(u.x, u.y, 1.0f);
            const int x = cvRound(p[0] / p[2]), y = cvRound(p[1] / p[2]);
            if (x < 0 || y < 0 || x >= dark.cols || y >= dark.rows) continue;
            ++inMask;
            inDark += dark.at<uchar>(y, x) != 0;
        }
    return inMask == 0 ? 0.0f : static_cast<float>(inDark) / inMask;
}

}  // namespace arv::detail
