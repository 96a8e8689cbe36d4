#include "globals.h"

cv::VideoCapture videoSource;
cv::Mat overlayPicture;
SceneRenderer sceneRenderer;
cv::Mat shownFrame;
std::vector<Marker> detectedMarkers;
bool overlayEnabled = false;
DetectionOptions detectionOptions;
FrameDetection lastDetection;
SceneBounds modelBounds;
