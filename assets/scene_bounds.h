#pragma once

#include <glm/vec3.hpp>

#include "scene.h"

// The box that holds every vertex of a scene's meshes; empty (min above max) for a scene
// without vertices.
struct SceneBounds {
    glm::vec3 min{1e30f}, max{-1e30f};

    bool empty() const { return min.x > max.x; }
};

SceneBounds sceneBounds(const Scene& scene);
