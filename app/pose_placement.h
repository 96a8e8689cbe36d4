#pragma once

#include <glm/mat4x4.hpp>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "camera_model.h"
#include "frame_detection.h"
#include "lens_undistortion.h"
#include "marker.h"
#include "marker_pose.h"
#include "scene_bounds.h"
#include "scene_content.h"
#include "scene_models.h"
#include "scene_renderer.h"

// Models drawn in 3D on their markers' poses: the camera's own projection, each model standing
// on its marker's plane.

// Depth range of the view, in marker sides: nothing nearer than a twentieth of a side or
// farther than a thousand sides is drawn.
constexpr double kNearPlaneSides = 0.05;
constexpr double kFarPlaneSides = 1000.0;

// The projection that puts a point of the camera's frame (OpenCV's: x right, y down, z
// forward; the GL eye looks down -z with y up, so y and z are turned over) where the frame
// shows that point, when the viewport is the frame as drawn. camera is the camera of the frame
// (frameSize).
glm::mat4 cameraProjection(const arv::CameraModel& camera, cv::Size frameSize, double markerSide);

// The model matrix for a model (modelled z-up, standing on z = 0, facing -y, as the scene's
// bounds show it) on a marker at pose: its footprint centred on the marker and scaled to span
// the marker's side, its base on the marker's plane, up along the marker's z, facing the
// printed top edge.
glm::mat4 modelOnMarker(const arv::MarkerPose& pose, double markerSide, const SceneBounds& model);

// Draws the model on every marker with a pose and prints each such marker's centre.
void placeModelsOnPoses(const std::vector<arv::detail::Marker>& markers,
                        const std::vector<std::optional<arv::MarkerPose>>& poses,
                        const glm::mat4& projection, double markerSide, const SceneBounds& model,
                        SceneRenderer& renderer);

// Draws each placed content's model (those that loaded) and prints the centre of each marker
// that shows one alone.
void drawPlacedContent(const std::vector<PlacedContent>& placed,
                       const std::vector<arv::detail::Marker>& markers, const SceneModels& models,
                       const glm::mat4& projection, SceneRenderer& renderer);

// The mesh frames of frameSize are drawn straightened on while models on poses are seen through
// a camera with lens distortion, so that they land on their markers anywhere in it: made again
// for a frame of another size than its own. None for any other frame.
void meshForPoses(const arv::detail::DetectionOptions& options, cv::Size frameSize,
                  std::optional<arv::detail::StraighteningMesh>& mesh);

// The camera the models on poses are drawn through, for frames of frameSize: the straightened
// view's when frames are drawn straightened (mesh), the poses' own otherwise.
arv::CameraModel drawingCamera(const arv::detail::DetectionOptions& options,
                               const std::optional<arv::detail::StraighteningMesh>& mesh,
                               cv::Size frameSize);
