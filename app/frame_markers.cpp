/*
 * Converts the detector's results into markers in the coordinates of the frame on show.
 * markersInFrame takes one of two routes per detection: the robust one keeps sub-pixel corners and
 * hands them to markerFromOriented, the other rounds to whole pixels and derives the transforms
 * from those. Both map the corners through orientedInFrame first.
 */
#include "frame_markers.h"

#include "canonical.h"
#include "frame_mapping.h"
#include "marker_from_oriented.h"

namespace {

// The detector's corners map back onto the frame's own values exactly (they are given in
// double precision): the default detection's whole pixels, the robust one's floats.
arv::detail::OrientedMarker orientedInFrame(const arv::Detection& found, cv::Size imageSize,
                                            cv::Size frameSize) {
    arv::detail::OrientedMarker marker;
    marker.id = found.id;
    for (size_t k = 0; k < marker.corners.size(); ++k)
        marker.corners[k] =
            cv::Point2f(arv::detail::sourceToFrame(found.corners[k], imageSize, frameSize));
    // Scaling the corners does not reorder them, so what was read about the marker's orientation
    // carries over unchanged.
    marker.rotation = found.rotation;
    marker.symmetric = found.symmetric;
    marker.erased = found.erased;
    return marker;
}

arv::detail::Marker contourMarker(const arv::Detection& found, cv::Size imageSize,
                                  cv::Size frameSize) {
    const arv::detail::OrientedMarker inFrame = orientedInFrame(found, imageSize, frameSize);
    arv::detail::Marker marker;
    marker.id = found.id;
    // Rounded only after mapping: rounding in the source image first would add an error that the
    // scaling carries along.
    for (const cv::Point2f& corner : inFrame.corners)
        marker.corners.emplace_back(cvRound(corner.x), cvRound(corner.y));
    const cv::Point2f center(arv::detail::sourceToFrame(found.center, imageSize, frameSize));
    marker.center = cv::Point(cvRound(center.x), cvRound(center.y));
    // Computed from the rounded corners, so the transforms agree with the corners stored in the
    // marker.
    arv::detail::setCanonicalTransforms({marker.corners.begin(), marker.corners.end()}, marker);
    return marker;
}

}  // namespace

FrameMarkers markersInFrame(const std::vector<arv::Detection>& found, cv::Size imageSize,
                            cv::Size frameSize, bool robust) {
    FrameMarkers frame;
    for (const arv::Detection& detection : found) {
        frame.markers.push_back(robust ? arv::detail::markerFromOriented(
                                             orientedInFrame(detection, imageSize, frameSize))
                                       : contourMarker(detection, imageSize, frameSize));
        // Pushed even when there is no pose, which keeps poses[i] paired with markers[i].
        frame.poses.push_back(detection.pose);
    }
    return frame;
}
