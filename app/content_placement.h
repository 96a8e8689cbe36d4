#pragma once

#include <arviewer/pose.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "scene_bounds.h"
#include "scene_file.h"

// Where a scene puts a model in the frame of the marker or board that shows it (the marker's
// frame as arv::MarkerPose has it, x right, y toward the printed top, z out of the face).

// The square a content may fill when it is fitted: a marker's black square, or the square
// around a board's markers.
struct Footprint {
    glm::dvec2 center{0.0, 0.0};
    double side = 1.0;
};

// The square around a board's markers' black squares, in the board's frame.
Footprint boardFootprint(const arv::Board& board);

// The model matrix of a content on its marker's or board's frame: a model point p stands at
// offset + R (s p), R = Rz Ry Rx by the content's angles. s is the content's scale, or with fit
// the one that makes the turned model's extent across x and y span the footprint's side, the
// turned model then centred on the footprint and standing on z = 0 (both moved by offset).
glm::mat4 contentMatrix(const arv::Content& content, const Footprint& footprint,
                        const SceneBounds& model);

// Marker frame to the GL eye: the pose into OpenCV's camera frame, then y and z turned over
// (the GL eye looks down -z with y up).
glm::mat4 markerToEye(const arv::MarkerPose& pose);
