/*
 * Runs the stages of the contour detection in a fixed order, each working on the result of the one
 * before: binarise, trace contours, pick candidates, drop near duplicates, warp, binarise each
 * warped image, read the codes. Each lap closes the stage just run, so a new stage needs its own
 * lap or its time falls to the next.
 */
#include "detect_markers.h"

#include <opencv2/imgproc.hpp>

#include "candidates.h"
#include "canonical.h"
#include "contours.h"
#include "debug_images.h"
#include "detection_trace.h"
#include "identify.h"
#include "near_duplicates.h"

namespace arv::detail {

void detectMarkers(const cv::Mat& gray, std::vector<Marker>& markers,
                   std::vector<cv::Mat>& canonicalMarkers, DetectionTrace* trace) {
    markers.clear();
    canonicalMarkers.clear();
    StageTimer timer(trace);

    cv::Mat bw;
    binarizeFrame(gray, bw);
    timer.lap("threshold");
    // A copy: the contour search may overwrite bw.
    timer.image("binarised", [&] { return bw.clone(); });
    std::vector<Contour> contours;
    extractContours(bw, contours, kMinContourPoints);
    timer.lap("contours");
    timer.image("contours", [&] { return drawContours(gray, contours); });
    std::vector<Marker> markers1;
    findCandidates(contours, markers1, kMinSquaredSideLength);
    timer.lap("candidates");
    removeNearDuplicates(markers1, markers);
    timer.lap("duplicates");
    makeCanonicalImages(gray, markers, canonicalMarkers);
    timer.lap("canonical");
    for (cv::Mat& canonicalMarker : canonicalMarkers) {
        // With THRESH_OTSU the level is computed from each image's own histogram and the 125 is
        // ignored, so every marker is split by its own lighting.
        cv::threshold(canonicalMarker, canonicalMarker, 125.0, 255.0,
                      cv::THRESH_BINARY | cv::THRESH_OTSU);
    }
    timer.lap("otsu");
    identifyMarkers(canonicalMarkers, markers);
    timer.lap("identify");

    // Drawn only after identification, which the ids shown depend on.
    timer.image("candidates", [&] { return drawIdentifiedMarkers(gray, markers); });
    timer.image("canonical", [&] {
        std::vector<int> ids;
        for (const Marker& marker : markers) ids.push_back(marker.id);
        return tileLabelled(canonicalMarkers, ids, cv::Size(kCanonicalSize, kCanonicalSize));
    });
}

}  // namespace arv::detail
