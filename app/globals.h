#pragma once

#include <arviewer/detector.h>

#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <vector>

#include "hud_state.h"
#include "lens_undistortion.h"
#include "marker.h"
#include "media_files.h"
#include "scene_bounds.h"
#include "scene_models.h"
#include "scene_renderer.h"
#include "straightened_frame_drawer.h"
#include "video_playback.h"
#include "viewer_options.h"

// State that lives for the whole run; constructed before main in this order.
extern media::VideoCapture videoSource;
extern cv::Mat overlayPicture;
// The model and the program that draws it.
extern SceneRenderer sceneRenderer;
// The last frame read (with the overlay pasted in); drawn again when a read fails.
extern cv::Mat shownFrame;
// While models on poses are seen through a lens with distortion: the mesh shownFrame is drawn
// straightened on, and what draws it there (made in the GL context, again for each frame size).
extern std::optional<arv::detail::StraighteningMesh> shownFrameMesh;
extern std::unique_ptr<StraightenedFrameDrawer> shownFrameDrawer;
// The markers of the last frame read, in detection order, and their poses.
extern std::vector<arv::detail::Marker> detectedMarkers;
extern std::vector<std::optional<arv::MarkerPose>> detectedPoses;
extern bool overlayEnabled;
// What the viewer's options chose: how markers are found, pacing, recording.
extern ViewerOptions viewerOptions;
// How the source is read and, when recording, written out.
extern VideoPlayback playback;
// What finds the markers, made once the options are read; it follows their poses from one frame
// to the next.
extern std::optional<arv::Detector> detector;
// The extent of the loaded model, which sets its size on a marker's pose.
extern SceneBounds modelBounds;
// With --scene: its models, and its boards' poses in the last frame read (one per board of the
// scene, in its order; none where it was not seen).
extern SceneModels sceneModels;
extern std::vector<std::optional<arv::MarkerPose>> boardPoses;
// With --hud: the heads-up display's pass rate and what its keys asked for.
extern std::optional<HudState> hud;
