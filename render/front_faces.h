#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <vector>

#include "vector3.h"

// The triangles of indices (three per triangle) less those that the GL culls as back faces
// for certain, drawn under modelToClip into a viewport of the given size in pixels with front
// faces winding front (GL_CCW or GL_CW): a triangle is left out only when its area in the
// window has the back faces' sign by more than any rounding of the vertex transform and of
// the rasteriser's sub-pixel grid could change. The rest keep their order, so that drawing them
// with culling on paints what drawing them all would. Every position must lie in front of the
// viewer (clip w above 0).
std::vector<uint16_t> trianglesNotSurelyBack(const std::vector<Vector3>& positions,
                                             const std::vector<uint16_t>& indices,
                                             const glm::mat4& modelToClip, glm::vec2 viewport,
                                             GLenum front);
