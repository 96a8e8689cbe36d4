#pragma once

// The pieces of arscan's lines: markers, poses and boards as JSON, in the frame scaled to 640
// wide where the viewer sees them.
#include <arviewer/detection.h>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "frame_mapping.h"
#include "scene_file.h"

using Json = nlohmann::ordered_json;

// Decimals cut to what they can be trusted to, so that lines stay short: a division by a power
// of ten gives the double nearest the decimal, which prints as that decimal.
double rounded(double value, double scale);
constexpr double kPixelScale = 1e3, kTimeScale = 1e6;

// The lines give markers in pixels of the frame scaled to 640 wide, where the viewer sees them:
// the detector's corners, in the source's pixels, mapped there. (Given in double precision,
// they map back to exactly the processing frame's own values.)
struct FrameMapping {
    cv::Size source, frame;
    cv::Point2f operator()(const cv::Point2d& p) const {
        return cv::Point2f(arv::detail::sourceToFrame(p, source, frame));
    }
};

// The default mode's squares: whole pixels.
Json contourEntry(const arv::Detection& marker, const FrameMapping& toFrame);

// The robust mode's markers: sub-pixel, with their orientation, and their pose when asked for.
Json robustEntry(const arv::Detection& marker, const FrameMapping& toFrame, bool pose);

// Each pose of a marker the scene names in the scene's unit: the detector measured it for
// markers of markerSide, and a pose's translation scales with the marker's side.
void measureInSceneUnits(const arv::Scene& scene, double markerSide,
                         std::vector<arv::Detection>& found);

// The scene's boards seen among the markers found in an image of this camera, in the scene's
// order: each one's name, pose and the ids it was measured from.
Json boardEntries(const arv::Scene& scene, const std::vector<arv::Detection>& found,
                  const arv::CameraModel& camera);
