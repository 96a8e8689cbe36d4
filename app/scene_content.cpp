/*
 * Pairs the contents of a scene with the poses they are drawn on in one frame. scenesBoardPoses
 * gives one entry per board, and placeContent reads that list by index beside the marker ids and
 * poses. The results point into the scene, so it must outlive them unchanged.
 */
#include "scene_content.h"

#include <algorithm>

namespace {

// The content a marker of id shows alone, and its side; nullptr for a board's marker, or one
// the scene does not name without a default.
const arv::Content* markerContent(const arv::Scene& scene, int id, double markerSide,
                                  double& side) {
    // Searched before the boards, so an id listed in both shows its own content; of duplicate ids
    // the first wins.
    for (const arv::MarkerContent& marker : scene.markers)
        if (marker.id == id) {
            side = marker.side;
            return &marker.content;
        }
    for (const arv::Board& board : scene.boards)
        for (const arv::BoardMarker& marker : board.markers)
            if (marker.id == id) return nullptr;
    side = markerSide;
    return scene.defaultContent ? &*scene.defaultContent : nullptr;
}

}  // namespace

std::vector<PlacedContent> placeContent(
    const arv::Scene& scene, const std::vector<int>& ids,
    const std::vector<std::optional<arv::MarkerPose>>& poses, double markerSide,
    const std::vector<std::optional<arv::MarkerPose>>& boardPoses) {
    std::vector<PlacedContent> placed;
    for (size_t i = 0; i < ids.size() && i < poses.size(); ++i) {
        double side = markerSide;
        const arv::Content* content = markerContent(scene, ids[i], markerSide, side);
        if (!content || !poses[i]) continue;
        // A pose scales with the marker's side: the detector measured it for markerSide.
        arv::MarkerPose pose = *poses[i];
        // Only the translation scales, as a rotation is the same at any size: with markerSide 0.05
        // and side 0.1, a tvec of (0, 0, 1) becomes (0, 0, 2).
        pose.tvec *= side / markerSide;
        // The index counts into ids, not placed, so skipped markers leave gaps in it.
        placed.push_back({content, {{0.0, 0.0}, side}, pose, static_cast<int>(i)});
    }
    for (size_t b = 0; b < scene.boards.size() && b < boardPoses.size(); ++b)
        if (boardPoses[b])
            placed.push_back(
                {&scene.boards[b].content, boardFootprint(scene.boards[b]), *boardPoses[b], -1});
    return placed;
}

std::vector<std::optional<arv::MarkerPose>> scenesBoardPoses(
    const arv::Scene& scene, const std::vector<arv::Detection>& found,
    const arv::CameraModel& camera) {
    std::vector<std::optional<arv::MarkerPose>> poses;
    for (const arv::Board& board : scene.boards) {
        const std::optional<arv::BoardPose> pose = arv::boardPose(board.markers, found, camera);
        // A board without a pose still takes its entry, or later boards would get the wrong pose.
        poses.push_back(pose ? std::optional(pose->pose) : std::nullopt);
    }
    return poses;
}

double smallestSide(const arv::Scene& scene, double markerSide) {
    // 1e300 loses to any real side; a scene without content returns it as it is.
    double side = scene.defaultContent ? markerSide : 1e300;
    for (const arv::MarkerContent& marker : scene.markers) side = std::min(side, marker.side);
    for (const arv::Board& board : scene.boards)
        for (const arv::BoardMarker& marker : board.markers) side = std::min(side, marker.side);
    return side;
}
