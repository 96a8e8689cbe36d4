#include "solid_view.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace {

// The share of a side of the view that the probe triangle spans: small enough to stay in
// front of the viewer under any projection, large enough to keep its area clear of rounding.
constexpr double kProbeSize = 1e-3;
// A corner counts as beyond the near plane only this share of its w past it, so that the
// plane's rounding in the GL's clipping cannot cut the box after all.
constexpr double kNearPlaneMargin = 1e-4;

// The eye point that the projection puts at the middle of the window at depth ndcZ.
glm::dvec3 eyePointAt(const glm::dmat4& inverseProjection, double ndcZ) {
    const glm::dvec4 p = inverseProjection * glm::dvec4(0.0, 0.0, ndcZ, 1.0);
    return glm::dvec3(p) / p.w;
}

}  // namespace

std::optional<GLenum> outwardWinding(const glm::mat4& view, const glm::mat4& projection) {
    const glm::dmat4 P(projection);
    const double determinant = glm::determinant(P);
    if (!std::isfinite(determinant) || determinant == 0.0) return std::nullopt;
    const glm::dmat4 inverseP = glm::inverse(P);
    // A small triangle in the middle of the view, turned towards the viewer: the line of
    // sight runs from the near plane (depth -1) to it, and its corners go round that line
    // counter-clockwise as the viewer sees them.
    const glm::dvec3 centre = eyePointAt(inverseP, 0.0);
    const glm::dvec3 towardsViewer = eyePointAt(inverseP, -1.0) - centre;
    const glm::dvec3 toViewer = glm::normalize(towardsViewer);
    const glm::dvec3 across =
        std::abs(toViewer.x) < 0.9 ? glm::dvec3(1.0, 0.0, 0.0) : glm::dvec3(0.0, 1.0, 0.0);
    const double size = kProbeSize * glm::length(towardsViewer);
    const glm::dvec3 u = glm::normalize(glm::cross(toViewer, across)) * size;
    const glm::dvec3 v = glm::cross(toViewer, u);
    glm::dvec2 corners[3];
    const glm::dvec3 eyeCorners[3] = {centre, centre + u, centre + v};
    for (int k = 0; k < 3; ++k) {
        const glm::dvec4 clip = P * glm::dvec4(eyeCorners[k], 1.0);
        if (!(clip.w > 0.0)) return std::nullopt;
        corners[k] = glm::dvec2(clip) / clip.w;
    }
    const glm::dvec2 a = corners[1] - corners[0], b = corners[2] - corners[0];
    const double area = a.x * b.y - a.y * b.x;
    if (!std::isfinite(area) || area == 0.0) return std::nullopt;
    // A mirroring view turns the model's windings over before the projection sees them.
    const bool mirrored = glm::determinant(glm::dmat3(glm::mat3(view))) < 0.0;
    return (area > 0.0) != mirrored ? GL_CCW : GL_CW;
}

bool beyondNearPlane(const glm::vec3& low, const glm::vec3& high, const glm::mat4& modelToClip) {
    const glm::dmat4 M(modelToClip);
    for (int corner = 0; corner < 8; ++corner) {
        const glm::dvec4 p(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                           corner & 4 ? high.z : low.z, 1.0);
        const glm::dvec4 clip = M * p;
        if (!(clip.w > 0.0 && clip.z + clip.w > kNearPlaneMargin * clip.w)) return false;
    }
    return true;
}
