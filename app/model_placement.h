#pragma once

#include <glm/mat4x4.hpp>
#include <vector>

#include "background.h"
#include "marker.h"
#include "scene_renderer.h"

// Where the model stands for a marker centred at pixel (cx, cy) of a width x height frame:
// normalised device coordinates, with y divided by the aspect ratio that the projection
// multiplies back in, half a unit in front of the camera.
glm::vec3 modelPosition(int cx, int cy, int width, int height, float aspect);

// The model matrix at a position: turned upright (-90 degrees about x, then 180 about y),
// shrunk to 5 percent, moved there.
glm::mat4 modelMatrix(const glm::vec3& position);

// Draws the model on every marker with an id and prints each centre drawn.
void placeModels(const std::vector<arv::detail::Marker>& markers, const FrameProjection& projection,
                 SceneRenderer& renderer);
