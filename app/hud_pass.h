#pragma once

#include <arviewer/pose.h>

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "frame_detection.h"
#include "hud_layout.h"
#include "hud_state.h"
#include "lens_undistortion.h"
#include "marker.h"

// The heads-up display in the viewer's passes (--hud): drawn over the window once the frame and
// its models are, so that recordings and snapshots show it too.

// What a pass has shown: the frame drawn as background, its markers and poses, how they were
// found, and the mesh the frame is drawn straightened on, if any.
struct HudScene {
    const cv::Mat& frame;
    const std::vector<arv::detail::Marker>& markers;
    const std::vector<std::optional<arv::MarkerPose>>& poses;
    const arv::detail::DetectionOptions& options;
    const std::optional<arv::detail::StraighteningMesh>& mesh;
};

// How the scene's frame lies in a window of the given size, as the background is drawn there.
DrawnFrame drawnFrame(const HudScene& scene, cv::Size window);

// After a pass has drawn its frame and models: the markers' marks over them; that picture kept
// when a pause is due; the status; then a snapshot of the window when one is asked for.
void drawHudOverPass(HudState& hud, const HudScene& scene, cv::Size window);

// While paused, a pass draws the paused picture fitted to the window, the status over it, and
// a snapshot when one is asked for; it reads and prints nothing else. False, with nothing
// drawn, when not paused.
bool drawPausedPass(HudState& hud, cv::Size window);
