/*
 * Builds the matrices that stand a scene's model on a marker or board and carry it to the GL eye.
 * contentMatrix takes the model's box and a footprint, such as the one boardFootprint measures,
 * and gives marker-frame coordinates; markerToEye then takes those to the eye, so it belongs on
 * the left of the product.
 */
#include "content_placement.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <opencv2/calib3d.hpp>

namespace {

glm::mat4 rotation(const std::array<double, 3>& degrees) {
    const glm::mat4 identity(1.0f);
    const auto turn = [&](int axis) {
        glm::vec3 about(0.0f);
        about[axis] = 1.0f;
        return glm::rotate(identity, glm::radians(static_cast<float>(degrees[axis])), about);
    };
    // The rightmost factor acts first: x, then y, then z, about the fixed axes.
    return turn(2) * turn(1) * turn(0);
}

// The box around a model's box turned by R.
SceneBounds turnedBounds(const SceneBounds& model, const glm::mat4& R) {
    SceneBounds turned;
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of corner choose max or min per axis: 5 is binary 101, so max x, min y, max z.
        const glm::vec3 p((corner & 1) ? model.max.x : model.min.x,
                          (corner & 2) ? model.max.y : model.min.y,
                          (corner & 4) ? model.max.z : model.min.z);
        const glm::vec3 q(R * glm::vec4(p, 1.0f));
        turned.min = glm::min(turned.min, q);
        turned.max = glm::max(turned.max, q);
    }
    return turned;
}

}  // namespace

// Two markers of side 1 centred at x = 0 and x = 2 give low (-0.5, -0.5) and high (2.5, 0.5), so
// the centre is (1, 0) and the side is the longer extent, 3.
Footprint boardFootprint(const arv::Board& board) {
    glm::dvec2 low(1e300), high(-1e300);
    for (const arv::BoardMarker& marker : board.markers) {
        const glm::dvec2 center(marker.center[0], marker.center[1]);
        low = glm::min(low, center - 0.5 * marker.side);
        high = glm::max(high, center + 0.5 * marker.side);
    }
    return {0.5 * (low + high), std::max(high.x - low.x, high.y - low.y)};
}

glm::mat4 contentMatrix(const arv::Content& content, const Footprint& footprint,
                        const SceneBounds& model) {
    const glm::mat4 identity(1.0f);
    const glm::mat4 R = rotation(content.rotate);
    const glm::vec3 offset(content.offset[0], content.offset[1], content.offset[2]);
    // An empty model has no extent to fit, so it takes the content's own scale as well.
    if (!content.fit || model.empty())
        return glm::translate(identity, offset) * R *
               glm::scale(identity, glm::vec3(static_cast<float>(content.scale)));
    const SceneBounds turned = turnedBounds(model, R);
    const glm::vec3 size = turned.max - turned.min;
    const float extent = std::max(size.x, size.y);
    // A model with no extent across x and y keeps scale 1 rather than dividing by zero.
    const float scale = extent > 0.0f ? static_cast<float>(footprint.side) / extent : 1.0f;
    const glm::vec3 base(0.5f * (turned.min.x + turned.max.x), 0.5f * (turned.min.y + turned.max.y),
                         turned.min.z);
    const glm::vec3 center(footprint.center.x, footprint.center.y, 0.0);
    // base is measured on the turned box, so R has to act first. With side 1 and a turned box 4
    // wide whose lowest z is -1, scale is 0.25 and the translation lifts the model by 0.25, onto z
    // = 0.
    return glm::translate(identity, offset + center - scale * base) *
           glm::scale(identity, glm::vec3(scale)) * R;
}

glm::mat4 markerToEye(const arv::MarkerPose& pose) {
    cv::Matx33d R;
    cv::Rodrigues(pose.rvec, R);
    glm::mat4 toEye(1.0f);
    for (int row = 0; row < 3; ++row) {
        // Row 0 is x and keeps its sign; rows 1 and 2 are negated in rotation and translation
        // alike. A marker at (0.1, 0.2, 5) lands at (0.1, -0.2, -5), in front of the eye. glm
        // indexes the column first, hence [col][row].
        const float sign = row == 0 ? 1.0f : -1.0f;
        for (int col = 0; col < 3; ++col) toEye[col][row] = sign * static_cast<float>(R(row, col));
        toEye[3][row] = sign * static_cast<float>(pose.tvec[row]);
    }
    return toEye;
}
