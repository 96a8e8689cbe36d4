#include "board_fit.h"

#include <numeric>

#include "board_agreement.h"
#include "pose_refinement.h"

namespace arv::detail {

namespace {

// Each round only changes which markers agree; one or two settle it in practice, and a set
// that swaps back and forth stops here.
constexpr int kMaxRounds = 5;

}  // namespace

BoardFit fitBoard(const std::vector<BoardView>& views, const CameraModel& camera,
                  const MarkerPose& start) {
    BoardFit fit{start, agreeingViews(views, camera, start)};
    if (fit.used.empty()) {
        fit.used.resize(views.size());
        std::iota(fit.used.begin(), fit.used.end(), size_t{0});
    }
    for (int round = 1;; ++round) {
        const ViewCorners corners = cornersOf(views, fit.used);
        refinePose(corners.object, corners.image, camera, fit.pose.rvec, fit.pose.tvec);
        std::vector<size_t> agreeing = agreeingViews(views, camera, fit.pose);
        if (round == kMaxRounds || agreeing.empty() || agreeing == fit.used) break;
        fit.used = std::move(agreeing);
    }
    const ViewCorners corners = cornersOf(views, fit.used);
    fit.pose.error =
        reprojectionError(corners.object, corners.image, camera, fit.pose.rvec, fit.pose.tvec);
    return fit;
}

}  // namespace arv::detail
