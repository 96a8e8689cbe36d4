#include "globals.h"

media::VideoCapture videoSource;
cv::Mat overlayPicture;
SceneRenderer sceneRenderer;
cv::Mat shownFrame;
std::optional<arv::detail::StraighteningMesh> shownFrameMesh;
std::unique_ptr<StraightenedFrameDrawer> shownFrameDrawer;
std::vector<arv::detail::Marker> detectedMarkers;
bool overlayEnabled = false;
ViewerOptions viewerOptions;
VideoPlayback playback;
arv::detail::FrameDetection lastDetection;
SceneBounds modelBounds;
