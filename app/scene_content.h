#pragma once

#include <arviewer/board.h>
#include <arviewer/detection.h>
#include <arviewer/pose.h>

#include <optional>
#include <vector>

#include "content_placement.h"
#include "scene_file.h"

// Which content of a scene stands on which marker or board of a frame, and on what pose.

// A content to draw, on the pose (in the scene's unit) of the marker or board that shows it.
struct PlacedContent {
    const arv::Content* content = nullptr;
    Footprint footprint;
    arv::MarkerPose pose;
    int marker = -1;  // the index of the marker it stands on; -1 on a board
};

// What a scene shows on the markers of a frame (their ids and poses, measured for markers of
// markerSide), in their order: a marker the scene names shows its content, on its own side; a
// board's marker shows nothing of its own; any other marker the default content, if any, on
// markerSide. Then each board of boardPoses (the scene's boards' poses, in their own unit) that
// has one, in the scene's order.
std::vector<PlacedContent> placeContent(
    const arv::Scene& scene, const std::vector<int>& ids,
    const std::vector<std::optional<arv::MarkerPose>>& poses, double markerSide,
    const std::vector<std::optional<arv::MarkerPose>>& boardPoses);

// The pose of each board of the scene (in its order) from the markers found in an image whose
// camera is camera; none for a board none of whose markers was found.
std::vector<std::optional<arv::MarkerPose>> scenesBoardPoses(
    const arv::Scene& scene, const std::vector<arv::Detection>& found,
    const arv::CameraModel& camera);

// The smallest marker side a scene shows content on (markerSide for its default content): what
// the drawing's depth range is measured in.
double smallestSide(const arv::Scene& scene, double markerSide);
