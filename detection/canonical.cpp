/*
 * Links each marker to an upright square by a perspective transform and samples the frame through
 * its inverse.
 */
#include "canonical.h"

#include <opencv2/imgproc.hpp>

#include "canonical_warp.h"

namespace arv::detail {

const std::vector<cv::Point2f>& canonicalSquareCorners() {
    // With a side of 100 the far corners are at 99, the centre of the last pixel rather than its
    // outer edge.
    static const std::vector<cv::Point2f> corners{
        {0.0f, 0.0f},
        {static_cast<float>(kCanonicalSize - 1), 0.0f},
        {static_cast<float>(kCanonicalSize - 1), static_cast<float>(kCanonicalSize - 1)},
        {0.0f, static_cast<float>(kCanonicalSize - 1)},
    };
    return corners;
}

void setCanonicalTransforms(const std::vector<cv::Point2f>& corners, Marker& marker) {
    marker.toCanonical = cv::getPerspectiveTransform(corners, canonicalSquareCorners());
    cv::invert(marker.toCanonical, marker.fromCanonical, cv::DECOMP_LU);
}

void makeCanonicalImages(const cv::Mat& gray, std::vector<Marker>& markers,
                         std::vector<cv::Mat>& canonicalMarkers) {
    for (Marker& marker : markers) {
        // Comes first because the warp reads fromCanonical to find the frame position of each
        // output pixel.
        setCanonicalTransforms({marker.corners.begin(), marker.corners.end()}, marker);
        warpToCanonical(gray, marker.fromCanonical, canonicalMarkers.emplace_back());
    }
}

}  // namespace arv::detail
