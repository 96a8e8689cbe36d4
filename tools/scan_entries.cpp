/*
 * Turns detections into JSON, mapping marker points from source pixels into the frame before
 * rounding them. Contour entries get whole pixels and robust entries thousandths, while pose
 * vectors keep full precision. measureInSceneUnits changes the detections in place, so it has to
 * run before robustEntry for the entry to show scene units, and only once, as a second call would
 * scale again.
 */
#include "scan_entries.h"

#include <arviewer/board.h>

#include <cmath>

#include "oriented_marker.h"

// With scale 1e3, 12.34567 becomes 12346 / 1000 = 12.346.
double rounded(double value, double scale) { return std::round(value * scale) / scale; }

namespace {

Json point(const cv::Point& p) { return Json::array({p.x, p.y}); }

Json point(const cv::Point2f& p) {
    return Json::array({rounded(p.x, kPixelScale), rounded(p.y, kPixelScale)});
}
// Poses in full: their lengths are in the unit of --marker-side, of any size. (The JSON
// library prints each double in its shortest form that reads back as the same double.)
Json vector3(const cv::Vec3d& v) { return Json::array({v[0], v[1], v[2]}); }

// A missing pose becomes JSON null.
Json poseEntry(const std::optional<arv::MarkerPose>& pose) {
    if (!pose) return nullptr;
    return {{"rvec", vector3(pose->rvec)},
            {"tvec", vector3(pose->tvec)},
            {"error", rounded(pose->error, kPixelScale)}};
}

}  // namespace

Json contourEntry(const arv::Detection& marker, const FrameMapping& toFrame) {
    const auto wholePoint = [&](const cv::Point2d& p) {
        const cv::Point2f inFrame = toFrame(p);
        return point(cv::Point(static_cast<int>(std::lround(inFrame.x)),
                               static_cast<int>(std::lround(inFrame.y))));
    };
    Json corners = Json::array();
    for (const cv::Point2d& corner : marker.corners) corners.push_back(wholePoint(corner));
    return {{"id", marker.id}, {"center", wholePoint(marker.center)}, {"corners", corners}};
}

Json robustEntry(const arv::Detection& marker, const FrameMapping& toFrame, bool pose) {
    // Holds the mapped corners so that center() works from them; marker.center is not used here,
    // unlike in contourEntry.
    arv::detail::OrientedMarker inFrame;
    for (size_t k = 0; k < inFrame.corners.size(); ++k)
        inFrame.corners[k] = toFrame(marker.corners[k]);
    Json corners = Json::array();
    for (const cv::Point2f& corner : inFrame.corners) corners.push_back(point(corner));
    Json entry = {{"id", marker.id},
                  {"center", point(inFrame.center())},
                  {"corners", corners},
                  {"rotation", marker.rotation},
                  {"symmetric", marker.symmetric},
                  {"erased", marker.erased}};
    // Without the request the key is absent; with it, a marker that has no pose gets null.
    if (pose) entry["pose"] = poseEntry(marker.pose);
    return entry;
}

void measureInSceneUnits(const arv::Scene& scene, double markerSide,
                         std::vector<arv::Detection>& found) {
    // Only the translation scales; the rotation does not depend on size. With markerSide 50 and a
    // scene side of 100, tvec doubles; a marker without a side in the scene gets factor 1.
    // markerSide must not be zero.
    for (arv::Detection& marker : found)
        if (marker.pose)
            marker.pose->tvec *=
                arv::sceneMarkerSide(scene, marker.id).value_or(markerSide) / markerSide;
}

Json boardEntries(const arv::Scene& scene, const std::vector<arv::Detection>& found,
                  const arv::CameraModel& camera) {
    Json boards = Json::array();
    // A board without a pose is left out, so the array can be empty.
    for (const arv::Board& board : scene.boards)
        if (const std::optional<arv::BoardPose> pose = arv::boardPose(board.markers, found, camera))
            boards.push_back(
                {{"name", board.name}, {"pose", poseEntry(pose->pose)}, {"ids", pose->ids}});
    return boards;
}
