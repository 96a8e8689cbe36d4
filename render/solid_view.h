#pragma once

#include <GL/glew.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>

// The winding, GL_CCW or GL_CW, that faces turned towards the viewer show in the window when
// a model whose faces wind counter-clockwise seen from outside is drawn under view (model to
// eye) and projection. Nothing when the projection cannot be inverted or puts the middle of
// its view behind the viewer.
std::optional<GLenum> outwardWinding(const glm::mat4& view, const glm::mat4& projection);

// True when the box from low to high, in model coordinates, lies wholly beyond the near
// plane of modelToClip: the viewer is then outside every solid in it and the plane cuts none
// of them open, so none shows its inside.
bool beyondNearPlane(const glm::vec3& low, const glm::vec3& high, const glm::mat4& modelToClip);
