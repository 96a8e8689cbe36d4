#include "oriented_marker.h"

cv::Point2f OrientedMarker::center() const {
    return (corners[0] + corners[1] + corners[2] + corners[3]) / 4.0f;
}
