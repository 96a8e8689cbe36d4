#include "globals.h"

cv::VideoCapture videoSource;
cv::Mat overlayPicture;
SceneRenderer sceneRenderer;
cv::Mat shownFrame;
std::optional<LensUndistortion> shownFrameLens;
std::vector<Marker> detectedMarkers;
bool overlayEnabled = false;
ViewerOptions viewerOptions;
VideoPlayback playback;
FrameDetection lastDetection;
SceneBounds modelBounds;
