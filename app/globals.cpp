/*
 * Defines the state that the set-up and the frame loop share, one object each for the whole run;
 * the optionals and the drawer pointer start empty until something fills them.
 */
#include "globals.h"

media::VideoCapture videoSource;
cv::Mat overlayPicture;
SceneRenderer sceneRenderer;
cv::Mat shownFrame;
std::optional<arv::detail::StraighteningMesh> shownFrameMesh;
std::unique_ptr<StraightenedFrameDrawer> shownFrameDrawer;
std::vector<arv::detail::Marker> detectedMarkers;
std::vector<std::optional<arv::MarkerPose>> detectedPoses;
bool overlayEnabled = false;
ViewerOptions viewerOptions;
VideoPlayback playback;
std::optional<arv::Detector> detector;
SceneBounds modelBounds;
SceneModels sceneModels;
std::vector<std::optional<arv::MarkerPose>> boardPoses;
std::optional<HudState> hud;
