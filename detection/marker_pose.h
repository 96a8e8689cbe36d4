#pragma once

#include <arviewer/camera.h>
#include <arviewer/pose.h>

#include <functional>
#include <opencv2/core.hpp>
#include <vector>

#include "camera_model.h"
#include "lens_projection.h"
#include "quad.h"

namespace arv::detail {

// The pose of a marker from its corners (printed top-left first, clockwise, in pixels of the
// camera's image). A square seen from afar fits two mirror-image tilts about equally well: both
// are found (OpenCV's planar-square solution) and weighed by their reprojection errors; the
// one with the smaller error wins, unless the two are nearly as good and previous (the same
// marker's pose in the frame before) is given, in which case the one whose rotation is nearer
// to it wins, so that a model drawn on the marker does not flip. The winner is then refined
// (Levenberg-Marquardt on the reprojection error). (A
// square seen exactly face on, where the planar-square solution breaks down, goes to OpenCV's
// general solver instead.)
// False when the corners admit no pose (a degenerate or non-finite quadrilateral).
bool estimateMarkerPose(const Quad& corners, const CameraModel& camera, double markerSide,
                        const MarkerPose* previous, MarkerPose& pose);

// Given the poses a marker's corners allow (one or more, the best fit first, each with its
// reprojection error), the index of the one to refine.
using PoseChoice = std::function<size_t(const std::vector<MarkerPose>& candidates)>;

// The same, with the choice between the two tilts left to choose: the per-frame step's pose
// tracking chooses by the marker's own history (see pose_tracking.h).
bool estimateMarkerPose(const Quad& corners, const CameraModel& camera, double markerSide,
                        const PoseChoice& choose, MarkerPose& pose);

// The poses the corners allow, as the two above choose from: the best fit first, each with its
// reprojection error, unrefined; empty when the corners admit none.
std::vector<MarkerPose> poseCandidates(const Quad& corners, const CameraModel& camera,
                                       double markerSide);

// A candidate refined as the two above refine the one chosen, its error measured again; false
// when it then admits no pose.
bool refineCandidate(const Quad& corners, const CameraModel& camera, double markerSide,
                     MarkerPose& pose);

// How far (RMS, pixels) the marker's corners at the pose reproject from the given ones.
double cornerError(const Quad& corners, const CameraModel& camera, double markerSide,
                   const MarkerPose& pose);

// cornerError for many poses of one marker: the corners and the camera's projection held once.
class CornerFit {
  public:
    CornerFit(const Quad& corners, const CameraModel& camera, double markerSide);
    double error(const MarkerPose& pose) const;

  private:
    std::vector<cv::Point3d> object_;
    std::vector<cv::Point2d> image_;
    LensProjection lens_;
};

// Whether a candidate fits its corners nearly as well as the better one: too close to tell
// the two apart by the corners alone.
bool nearlyAsGood(const MarkerPose& candidate, const MarkerPose& better);

}  // namespace arv::detail
