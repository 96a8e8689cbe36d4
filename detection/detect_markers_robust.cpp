#include "detect_markers_robust.h"

void detectMarkersRobust(const cv::Mat&, cv::Size, std::vector<OrientedMarker>& markers) {
    markers.clear();
}
