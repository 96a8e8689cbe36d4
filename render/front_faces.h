#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <vector>

#include "vector3.h"

// The triangles of a solid (three indices each, and the triangle across each of their edges
// as neighboursInSolid gives them) that may show when it is drawn under modelToClip into a
// viewport of the given size in pixels, its outward faces winding front (GL_CCW or GL_CW)
// towards the viewer. A triangle is left out when it and the three across its edges all face
// away for certain: their areas in the window have the back faces' sign by more than moving
// each corner by up to slack pixels along x and y (how far the GL's rounding of the vertex
// transform and its sub-pixel grid may put it from where it is computed here) could change. Such a
// face lies within the solid's back, away from its outline, behind front faces; the back faces
// along the outline, whose depth and a front face's can round either way there, stay. The rest
// keep their order, so that drawing them paints what drawing them all does. Every position
// must lie in front of the viewer (clip w above 0).
std::vector<uint16_t> trianglesThatMayShow(const std::vector<Vector3>& positions,
                                           const std::vector<uint16_t>& indices,
                                           const std::vector<uint32_t>& neighbours,
                                           const glm::mat4& modelToClip, glm::vec2 viewport,
                                           GLenum front, float slack);
