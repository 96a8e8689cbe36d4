// Names a program outside the project may well have of its own, linked into the consumer
// beside the library: the library must neither clash with them when compiling or linking, nor
// call them in place of its own. Each function has the signature of one of the library's
// internal ones and does something else, so that a call that came here would show in what the
// consumer finds.
#include <opencv2/core.hpp>
#include <vector>

// This program's marker: an id and where it was seen.
struct Marker {
    int id = -1;
    cv::Point2f centre;
};

// This program's quad: four corners in a struct of its own.
struct Quad {
    cv::Point2f corners[4];
};

Marker markerAtCentre(const Quad& quad) {
    Marker marker;
    for (const cv::Point2f& corner : quad.corners) marker.centre += corner / 4.0f;
    return marker;
}

// An empty picture, where the library's drawing of the same name draws the contours.
cv::Mat drawContours(const cv::Mat& gray, const std::vector<std::vector<cv::Point>>&) {
    return cv::Mat::zeros(gray.size(), gray.type());
}

// A uniform grey, in which no marker can be found, where the library's conversion of the same
// name keeps the picture.
void toGray(const cv::Mat& resized, cv::Mat& gray) {
    gray = cv::Mat(resized.size(), CV_8UC1, cv::Scalar(128));
}
