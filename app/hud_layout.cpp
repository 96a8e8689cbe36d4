/*
 * Works out the heads-up display as lists of lines and texts in window pixels, without calling GL.
 * markerMarks brings a marker's corners into the view on show, adds its outline and label, and
 * adds axes when a pose and a camera are there. Points are computed in frame pixels and pass
 * through frameToWindow last, so marks follow the frame as it is scaled and centred. statusTexts
 * stands apart and needs no frame.
 */
#include "hud_layout.h"

#include <algorithm>
#include <cstdio>
#include <opencv2/calib3d.hpp>

#include "pose_placement.h"

namespace {

// Saturated colours that no marker's black and white and few backgrounds share.
const cv::Vec3b kOutline(255, 255, 0);
// Indexed by axis: x, y, z.
const cv::Vec3b kAxes[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
const cv::Vec3b kStatus(255, 255, 255);
// Text clear of the window's edge and of the outline it labels, in window pixels.
constexpr float kMargin = 8.0f;
constexpr float kLabelGap = 5.0f;
// Lines of the 13-pixel bitmap font, three pixels apart.
constexpr float kLineHeight = 16.0f;

// Corners were found in the frame as filmed. When lens and camera are both given, they are moved
// to where the straightened picture shows them; otherwise they are returned as they are. Passing
// the pose camera's matrix last turns the result back into pixels instead of normalised
// coordinates.
std::vector<cv::Point2f> cornersInView(const arv::detail::Marker& marker, const DrawnFrame& frame) {
    std::vector<cv::Point2f> corners(marker.corners.begin(), marker.corners.end());
    // From a copy: the input array cannot be the output.
    if (frame.lens && frame.poseCamera && !corners.empty())
        cv::undistortPoints(std::vector<cv::Point2f>(corners), corners, frame.lens->cameraMatrix,
                            frame.lens->distortion, cv::noArray(), frame.poseCamera->cameraMatrix);
    return corners;
}

void addOutline(const std::vector<cv::Point2f>& corners, int id, const DrawnFrame& frame,
                HudPicture& picture) {
    std::vector<cv::Point2f> inWindow;
    for (const cv::Point2f& corner : corners)
        inWindow.push_back(frameToWindow(corner, frame.frameSize, frame.viewport));
    // The remainder closes the outline: with four corners, k = 3 joins the last to the first.
    for (size_t k = 0; k < inWindow.size(); ++k)
        picture.lines.push_back({inWindow[k], inWindow[(k + 1) % inWindow.size()], kOutline});
    // A marker with id -1 keeps its outline but gets no label.
    if (id == -1 || inWindow.empty()) return;
    // Window y grows downward here, so the smallest y is the top. Corners (100, 50), (140, 60),
    // (130, 100) and (90, 90) put the label at (90, 45), just above the outline's box.
    float left = inWindow[0].x, top = inWindow[0].y;
    for (const cv::Point2f& corner : inWindow)
        left = std::min(left, corner.x), top = std::min(top, corner.y);
    picture.texts.push_back({{left, top - kLabelGap}, "id " + std::to_string(id), kOutline});
}

// Draws the marker's axes, each one marker side long. Requires frame.poseCamera to be set, which
// markerMarks checks before calling. One end too close to the camera drops all three axes, not
// just its own.
void addAxes(const arv::MarkerPose& pose, const DrawnFrame& frame, HudPicture& picture) {
    const double s = frame.markerSide;
    const std::vector<cv::Point3d> ends = {{0, 0, 0}, {s, 0, 0}, {0, s, 0}, {0, 0, s}};
    cv::Matx33d R;
    cv::Rodrigues(pose.rvec, R);
    // Nearer than the models' near plane, a point does not project where GL would draw it.
    for (const cv::Point3d& end : ends)
        if ((R * cv::Vec3d(end) + pose.tvec)[2] <= kNearPlaneSides * s) return;
    std::vector<cv::Point2d> projected;
    // No distortion is applied, which matches the corners: those were straightened into this same
    // camera.
    cv::projectPoints(ends, pose.rvec, pose.tvec, frame.poseCamera->cameraMatrix, cv::noArray(),
                      projected);
    const cv::Point2f origin =
        frameToWindow(cv::Point2f(projected[0]), frame.frameSize, frame.viewport);
    for (int axis = 0; axis < 3; ++axis)
        picture.lines.push_back(
            {origin,
             frameToWindow(cv::Point2f(projected[axis + 1]), frame.frameSize, frame.viewport),
             kAxes[axis]});
}

}  // namespace

// The half pixel aims at a pixel's centre. A 640x480 frame in a 1280x1000 window is drawn 1280x960
// with 20 rows spare at top and bottom, so pixel (0, 0) lands at (1, 21). The scales come from the
// drawn size, which is rounded, rather than from viewport.scale.
cv::Point2f frameToWindow(cv::Point2f point, cv::Size frameSize, const FrameViewport& viewport) {
    const float sx = static_cast<float>(viewport.drawn.width) / frameSize.width;
    const float sy = static_cast<float>(viewport.drawn.height) / frameSize.height;
    // The viewport's origin counts from the window's bottom edge.
    const float top =
        static_cast<float>(viewport.window.height - viewport.origin.y - viewport.drawn.height);
    return {viewport.origin.x + (point.x + 0.5f) * sx, top + (point.y + 0.5f) * sy};
}

HudPicture markerMarks(const std::vector<arv::detail::Marker>& markers,
                       const std::vector<std::optional<arv::MarkerPose>>& poses,
                       const DrawnFrame& frame) {
    HudPicture picture;
    // frameToWindow divides by the frame's size, so an empty frame yields no marks.
    if (frame.frameSize.empty()) return picture;
    for (size_t i = 0; i < markers.size(); ++i) {
        addOutline(cornersInView(markers[i], frame), markers[i].id, frame, picture);
        // poses may be shorter than markers; a marker beyond its end gets an outline only.
        if (frame.poseCamera && i < poses.size() && poses[i]) addAxes(*poses[i], frame, picture);
    }
    return picture;
}

// The rate stands at y = 8 + 16 = 24 and "paused" one line lower, at 40. A rate of 29.97 reads
// "30.0 fps".
std::vector<HudText> statusTexts(double passesPerSecond, bool paused) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f fps", passesPerSecond);
    std::vector<HudText> texts = {{{kMargin, kMargin + kLineHeight}, rate, kStatus}};
    if (paused) texts.push_back({{kMargin, kMargin + 2 * kLineHeight}, "paused", kStatus});
    return texts;
}
