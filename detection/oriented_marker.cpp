/*
 * Averages the corners in floating point, so the centre stays sub-pixel.
 */
#include "oriented_marker.h"

namespace arv::detail {

cv::Point2f OrientedMarker::center() const {
    return (corners[0] + corners[1] + corners[2] + corners[3]) / 4.0f;
}

}  // namespace arv::detail
