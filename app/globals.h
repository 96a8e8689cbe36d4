#pragma once

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <vector>

#include "frame_detection.h"
#include "marker.h"
#include "scene_bounds.h"
#include "scene_renderer.h"

// State that lives for the whole run; constructed before main in this order.
extern cv::VideoCapture videoSource;
extern cv::Mat overlayPicture;
// The model and the program that draws it.
extern SceneRenderer sceneRenderer;
// The last frame read (with the overlay pasted in); drawn again when a read fails.
extern cv::Mat shownFrame;
// The markers of the last frame read, in detection order.
extern std::vector<Marker> detectedMarkers;
extern bool overlayEnabled;
// How markers are found, as the command line chose.
extern DetectionOptions detectionOptions;
// Everything found in the last frame read; poses are followed from one frame to the next.
extern FrameDetection lastDetection;
// The extent of the loaded model, which sets its size on a marker's pose.
extern SceneBounds modelBounds;
