#include "globals.h"

media::VideoCapture videoSource;
cv::Mat overlayPicture;
SceneRenderer sceneRenderer;
cv::Mat shownFrame;
std::optional<StraighteningMesh> shownFrameMesh;
std::unique_ptr<StraightenedFrameDrawer> shownFrameDrawer;
std::vector<Marker> detectedMarkers;
bool overlayEnabled = false;
ViewerOptions viewerOptions;
VideoPlayback playback;
FrameDetection lastDetection;
SceneBounds modelBounds;
