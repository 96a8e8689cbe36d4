#include "board_agreement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pose_refinement.h"

namespace arv::detail {

namespace {

// A marker agrees while its corners lie within this many pixels (RMS) of where the pose puts
// them: well above the error of corners found and of starts from a single marker ...
constexpr double kAgreementPixels = 3.0;
// ... or within this share of its side as seen, for near markers, whose corners and starts err
// in proportion; a misread lies far beyond either.
constexpr double kAgreementShareOfSide = 0.05;

bool agrees(const BoardView& view, const CameraModel& camera, const MarkerPose& pose) {
    const double error = reprojectionError(view.object, view.image, camera, pose.rvec, pose.tvec);
    return error <= std::max(kAgreementPixels, kAgreementShareOfSide * view.seenSide);
}

}  // namespace

ViewCorners cornersOf(const std::vector<BoardView>& views, const std::vector<size_t>& indices) {
    ViewCorners corners;
    for (size_t i : indices) {
        corners.object.insert(corners.object.end(), views[i].object.begin(), views[i].object.end());
        corners.image.insert(corners.image.end(), views[i].image.begin(), views[i].image.end());
    }
    return corners;
}

std::vector<size_t> agreeingViews(const std::vector<BoardView>& views, const CameraModel& camera,
                                  const MarkerPose& pose) {
    std::vector<size_t> agreeing;
    for (size_t i = 0; i < views.size(); ++i)
        if (agrees(views[i], camera, pose)) agreeing.push_back(i);
    return agreeing;
}

size_t bestStart(const std::vector<MarkerPose>& starts, const std::vector<BoardView>& views,
                 const CameraModel& camera) {
    size_t best = 0, bestCount = 0;
    double bestError = std::numeric_limits<double>::infinity();
    for (size_t s = 0; s < starts.size(); ++s) {
        const std::vector<size_t> agreeing = agreeingViews(views, camera, starts[s]);
        if (agreeing.empty() || agreeing.size() < bestCount) continue;
        const ViewCorners corners = cornersOf(views, agreeing);
        const double error = reprojectionError(corners.object, corners.image, camera,
                                               starts[s].rvec, starts[s].tvec);
        if (agreeing.size() > bestCount || error < bestError)
            best = s, bestCount = agreeing.size(), bestError = error;
    }
    return best;
}

}  // namespace arv::detail
