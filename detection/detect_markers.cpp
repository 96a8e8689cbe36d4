#include "detect_markers.h"

#include <opencv2/imgproc.hpp>

#include "candidates.h"
#include "canonical.h"
#include "contours.h"
#include "identify.h"
#include "near_duplicates.h"

void detectMarkers(const cv::Mat& gray, std::vector<Marker>& markers,
                   std::vector<cv::Mat>& canonicalMarkers) {
    markers.clear();
    canonicalMarkers.clear();

    cv::Mat bw;
    binarizeFrame(gray, bw);
    std::vector<Contour> contours;
    extractContours(bw, contours, kMinContourPoints);
    std::vector<Marker> markers1;
    findCandidates(contours, markers1, kMinSquaredSideLength);
    removeNearDuplicates(markers1, markers);
    makeCanonicalImages(gray, markers, canonicalMarkers);
    for (cv::Mat& canonicalMarker : canonicalMarkers) {
        cv::threshold(canonicalMarker, canonicalMarker, 125.0, 255.0,
                      cv::THRESH_BINARY | cv::THRESH_OTSU);
    }
    identifyMarkers(canonicalMarkers, markers);
}
