#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "camera_model.h"

// The viewer's model as it imports it, and where a marker's true pose puts it in a frame: the
// truth that the models the viewer draws are checked against.

struct ViewerModel {
    std::vector<cv::Point3d> vertices;
    std::vector<cv::Vec3i> triangles;
};

// The model's meshes as the viewer imports them (empty when the file cannot be read).
ViewerModel loadViewerModel(const std::string& path);

// Where a marker of side 1 at pose R, t puts the model: its footprint centred on the marker
// and as wide as the marker's side, its base on the marker's plane, up along the marker's z,
// the nose (modelled toward -y) toward the printed top edge; seen through camera, filled in a
// frame of frameSize.
cv::Mat modelSilhouette(const ViewerModel& model, const cv::Matx33d& R, const cv::Vec3d& t,
                        const arv::CameraModel& camera, cv::Size frameSize);

// The model's triangles with its vertices moved to onMarker (one point each, in the frame of a
// marker of side 1) at pose R, t, seen through camera, filled in a frame of frameSize.
cv::Mat placedSilhouette(const ViewerModel& model, const std::vector<cv::Point3d>& onMarker,
                         const cv::Matx33d& R, const cv::Vec3d& t, const arv::CameraModel& camera,
                         cv::Size frameSize);

// Where a window differs from the frame it shows, outlines filled: where the fur looks like the
// paper or the ink it stands on the window hardly differs from the frame, but the model is
// there all the same.
cv::Mat drawnSilhouettes(const cv::Mat& window, const cv::Mat& frame);
