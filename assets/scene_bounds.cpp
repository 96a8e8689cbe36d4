/*
 * Folds the stored vertex positions of all meshes into one running axis-aligned box.
 */
#include "scene_bounds.h"

#include <glm/common.hpp>

SceneBounds sceneBounds(const Scene& scene) {
    SceneBounds bounds;
    for (const Mesh* mesh : scene.meshes) {
        for (const Vector3& p : mesh->positions) {
            const glm::vec3 v(p.x, p.y, p.z);
            // The first vertex replaces both starting extremes: x = 5 gives min.x = max.x = 5.
            bounds.min = glm::min(bounds.min, v);
            bounds.max = glm::max(bounds.max, v);
        }
    }
    return bounds;
}
