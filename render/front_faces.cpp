#include "front_faces.h"

#include <cmath>

namespace {

// Window positions relative to the viewport's corner, y up as the GL counts them. Only the
// rows of x, y and w are needed; written out so that the loop vectorises.
std::vector<glm::vec2> windowPositions(const std::vector<Vector3>& positions,
                                       const glm::mat4& modelToClip, glm::vec2 viewport) {
    const glm::mat4& m = modelToClip;  // m[column][row]
    const float hx = 0.5f * viewport.x, hy = 0.5f * viewport.y;
    std::vector<glm::vec2> window(positions.size());
    for (size_t k = 0; k < positions.size(); ++k) {
        const Vector3& p = positions[k];
        const float x = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
        const float y = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
        const float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
        const float r = 1.0f / w;
        window[k] = glm::vec2((x * r + 1.0f) * hx, (y * r + 1.0f) * hy);
    }
    return window;
}

// Edges longer than this many pixels are not judged: the float area would round by more than
// the slack allows for (and the GL clips such triangles anyway).
constexpr float kLongestEdge = 1e4f;

// True when the triangle a, b, c winds the way the sign says (counter-clockwise for +1) even
// with each corner moved by up to slack along x and y.
bool surelyWinds(glm::vec2 a, glm::vec2 b, glm::vec2 c, float sign, float slack) {
    const glm::vec2 e1 = b - a, e2 = c - a;
    const float size = std::abs(e1.x) + std::abs(e1.y) + std::abs(e2.x) + std::abs(e2.y);
    // Twice the signed area; each edge component moves by up to twice the slack, which moves
    // each product by that times the other factor and by its square.
    const float area = e1.x * e2.y - e1.y * e2.x;
    const float d = 2.0f * slack;
    return (size < kLongestEdge) & (sign * area > d * size + 2.0f * d * d);
}

}  // namespace

std::vector<uint16_t> trianglesThatMayShow(const std::vector<Vector3>& positions,
                                           const std::vector<uint16_t>& indices,
                                           const std::vector<uint32_t>& neighbours,
                                           const glm::mat4& modelToClip, glm::vec2 viewport,
                                           GLenum front, float slack) {
    const std::vector<glm::vec2> window = windowPositions(positions, modelToClip, viewport);
    // Back faces wind the other way from front ones.
    const float backSign = front == GL_CCW ? -1.0f : 1.0f;
    const size_t triangles = indices.size() / 3;
    std::vector<uint8_t> away(triangles);
    for (size_t t = 0; t < triangles; ++t)
        away[t] = surelyWinds(window[indices[3 * t]], window[indices[3 * t + 1]],
                              window[indices[3 * t + 2]], backSign, slack);
    std::vector<uint8_t> shown(triangles);
    for (size_t t = 0; t < triangles; ++t)
        shown[t] = !(away[t] & away[neighbours[3 * t]] & away[neighbours[3 * t + 1]] &
                     away[neighbours[3 * t + 2]]);
    // Every triangle is written and the count moves past the ones kept: no branch to miss.
    std::vector<uint16_t> kept(indices.size());
    size_t count = 0;
    for (size_t t = 0; t < triangles; ++t) {
        kept[count] = indices[3 * t];
        kept[count + 1] = indices[3 * t + 1];
        kept[count + 2] = indices[3 * t + 2];
        count += 3 * shown[t];
    }
    kept.resize(count);
    return kept;
}
