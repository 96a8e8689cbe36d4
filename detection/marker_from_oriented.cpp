/*
 * Turns one oriented reading into a new marker, rounding corners and centre independently of each
 * other.
 */
#include "marker_from_oriented.h"

#include "canonical.h"

namespace arv::detail {

Marker markerFromOriented(const OrientedMarker& oriented) {
    Marker marker;
    for (const cv::Point2f& corner : oriented.corners)
        marker.corners.emplace_back(cvRound(corner.x), cvRound(corner.y));
    // Not updateCenter(): corner x of 0.4, 0.4, 1.4, 1.4 average to 1 here, but to 0 once rounded.
    const cv::Point2f center = oriented.center();
    marker.center = cv::Point(cvRound(center.x), cvRound(center.y));
    marker.id = oriented.id;
    setCanonicalTransforms({oriented.corners.begin(), oriented.corners.end()}, marker);
    return marker;
}

}  // namespace arv::detail
