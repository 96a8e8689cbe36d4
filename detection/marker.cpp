/*
 * Sums the corners exactly in integers and divides once, in float; the corners must not be empty.
 */
#include "marker.h"

namespace arv::detail {

void Marker::updateCenter() {
    cv::Point sum(0, 0);
    for (const cv::Point& corner : corners) sum += corner;
    const float n = static_cast<float>(corners.size());
    center =
        cv::Point(cvRound(static_cast<float>(sum.x) / n), cvRound(static_cast<float>(sum.y) / n));
}

}  // namespace arv::detail
