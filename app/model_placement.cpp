/*
 * Places the model by marker centres alone, without poses. Each centre pixel becomes a position in
 * front of the camera, the position becomes a model matrix, and the renderer gets it with the
 * frame's projection. Size and orientation are therefore the same on every marker.
 */
#include <GL/glew.h>

#include "model_placement.h"

#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

glm::vec3 modelPosition(int cx, int cy, int width, int height, float aspect) {
    // For centre (480, 90) in a 640 x 360 frame of aspect 16/9: u = 1.5 gives x = 0.5, and v = 0.5
    // gives y = 0.5 / 1.78 = 0.28.
    const float u = static_cast<float>(2 * cx) / static_cast<float>(width);
    const float v = static_cast<float>(2 * cy) / static_cast<float>(height);
    const double tx = static_cast<double>(u) - 1.0;
    const double ty = (1.0 - static_cast<double>(v)) / static_cast<double>(aspect);
    return glm::vec3(static_cast<float>(tx), static_cast<float>(ty), -0.5f);
}

glm::mat4 modelMatrix(const glm::vec3& position) {
    const glm::mat4 identity(1.0f);
    const glm::mat4 translation = glm::translate(identity, position);
    const glm::mat4 scale = glm::scale(identity, glm::vec3(0.05f, 0.05f, 0.05f));
    const glm::mat4 turnY = glm::rotate(identity, 180.0f * kDegreesToRadians, glm::vec3(0, 1, 0));
    const glm::mat4 turnX = glm::rotate(identity, -90.0f * kDegreesToRadians, glm::vec3(1, 0, 0));
    // Applies right to left: both turns, the shrinking, then the move, which comes last so that
    // the position itself is not shrunk.
    return translation * scale * turnY * turnX;
}

void placeModels(const std::vector<arv::detail::Marker>& markers, const FrameProjection& projection,
                 SceneRenderer& renderer) {
    for (const arv::detail::Marker& marker : markers) {
        if (marker.id == -1) continue;
        const cv::Point markerCenter = marker.center;
        glPushMatrix();
        const glm::vec3 position = modelPosition(markerCenter.x, markerCenter.y, projection.width,
                                                 projection.height, projection.aspect);
        glTranslatef(position.x, position.y, position.z);
        std::printf("markerCenter: %i %i\n", markerCenter.x, markerCenter.y);
        renderer.draw(modelMatrix(position), projection.projMat);
        glPopMatrix();
    }
}
