/*
 * Draws models in 3D on markers with known poses. meshForPoses settles whether frames are shown
 * straightened, drawingCamera picks the camera that matches, and cameraProjection turns a camera
 * into a GL matrix. The drawing functions combine such a matrix with a model matrix for each pose
 * or placed content. The mesh has to be up to date for the frame's size before the camera is
 * picked, or models and picture would disagree.
 */
#include <GL/glew.h>

#include "pose_placement.h"

#include <algorithm>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <opencv2/calib3d.hpp>

#include "content_placement.h"

glm::mat4 cameraProjection(const arv::CameraModel& camera, cv::Size frameSize, double markerSide) {
    const cv::Matx33d& K = camera.cameraMatrix;
    const double w = frameSize.width, h = frameSize.height;
    // The frame point (u, v), pixel centres at whole numbers and y down, lies u + 1/2 from the
    // viewport's left edge and h - v - 1/2 from its bottom edge, in frame pixels.
    const double left = K(0, 2) + 0.5, bottom = h - 0.5 - K(1, 2);
    // Both planes follow the marker's side, as the poses are in its unit: a side of 2 gives n =
    // 0.1 and f = 2000.
    const double n = kNearPlaneSides * markerSide, f = kFarPlaneSides * markerSide;
    glm::mat4 P(0.0f);  // column-major: P[column][row]
    P[0][0] = static_cast<float>(2.0 * K(0, 0) / w);
    P[1][0] = static_cast<float>(-2.0 * K(0, 1) / w);
    // The later division by -z turns this entry's sign, so it puts the optical centre at 2 * left
    // / w - 1. With w = 640 and K(0, 2) = 319.5, left is 320 and the entry is 0.
    P[2][0] = static_cast<float>(1.0 - 2.0 * left / w);
    P[1][1] = static_cast<float>(2.0 * K(1, 1) / h);
    P[2][1] = static_cast<float>(1.0 - 2.0 * bottom / h);
    P[2][2] = static_cast<float>(-(f + n) / (f - n));
    P[3][2] = static_cast<float>(-2.0 * f * n / (f - n));
    P[2][3] = -1.0f;
    return P;
}

glm::mat4 modelOnMarker(const arv::MarkerPose& pose, double markerSide, const SceneBounds& model) {
    const glm::mat4 toEye = markerToEye(pose);
    const glm::vec3 size = model.max - model.min;
    const float footprint = std::max(size.x, size.y);
    // A footprint of 4 x 2 on a side of 1 is scaled by 0.25, so the longer edge spans the marker.
    // A model without any footprint keeps its size, which avoids dividing by zero.
    const float scale = footprint > 0.0f ? static_cast<float>(markerSide) / footprint : 1.0f;
    const glm::vec3 base(0.5f * (model.min.x + model.max.x), 0.5f * (model.min.y + model.max.y),
                         model.min.z);
    const glm::mat4 identity(1.0f);
    // Facing -y becomes facing +y, the printed top edge.
    const glm::mat4 turn = glm::rotate(identity, glm::pi<float>(), glm::vec3(0, 0, 1));
    // Applies right to left: the base's centre moves to the origin first, so that scaling and
    // turning happen about it, and the pose then carries the result into the eye's frame.
    return toEye * turn * glm::scale(identity, glm::vec3(scale)) * glm::translate(identity, -base);
}

void placeModelsOnPoses(const std::vector<arv::detail::Marker>& markers,
                        const std::vector<std::optional<arv::MarkerPose>>& poses,
                        const glm::mat4& projection, double markerSide, const SceneBounds& model,
                        SceneRenderer& renderer) {
    for (size_t i = 0; i < markers.size() && i < poses.size(); ++i) {
        if (!poses[i]) continue;
        std::printf("markerCenter: %i %i\n", markers[i].center.x, markers[i].center.y);
        renderer.draw(modelOnMarker(*poses[i], markerSide, model), projection);
    }
}

void drawPlacedContent(const std::vector<PlacedContent>& placed,
                       const std::vector<arv::detail::Marker>& markers, const SceneModels& models,
                       const glm::mat4& projection, SceneRenderer& renderer) {
    for (const PlacedContent& content : placed) {
        const LoadedModel* model = models.find(content.content->model);
        if (!model) continue;
        // A negative marker index means there is no single marker whose centre could be printed;
        // the content is still drawn.
        if (content.marker >= 0)
            std::printf("markerCenter: %i %i\n", markers[content.marker].center.x,
                        markers[content.marker].center.y);
        renderer.draw(model->scene,
                      markerToEye(content.pose) *
                          contentMatrix(*content.content, content.footprint, model->bounds),
                      projection);
    }
}

void meshForPoses(const arv::detail::DetectionOptions& options, cv::Size frameSize,
                  std::optional<arv::detail::StraighteningMesh>& mesh) {
    // The order of the tests matters: a camera is asked for only once poses are on and the frame
    // has a size.
    const bool straightened =
        options.pose && !frameSize.empty() &&
        arv::detail::hasLensDistortion(arv::detail::cameraForFrame(options, frameSize));
    if (!straightened)
        mesh.reset();
    else if (!mesh || mesh->view.imageSize != frameSize)
        mesh = arv::detail::straighteningMesh(arv::detail::cameraForFrame(options, frameSize));
}

arv::CameraModel drawingCamera(const arv::detail::DetectionOptions& options,
                               const std::optional<arv::detail::StraighteningMesh>& mesh,
                               cv::Size frameSize) {
    return mesh ? mesh->view : arv::detail::cameraForFrame(options, frameSize);
}
