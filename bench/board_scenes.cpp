#include "board_scenes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#ifdef AR_HAVE_APRILTAG
#include "apriltag_peer.h"
#endif
#include "marker_scene.h"
#include "printed_square.h"

using namespace arv;

namespace {

// Markers 4 by 3, a fifth of a side apart: armarker's board with its default gap.
const cv::Size kGrid(4, 3);
constexpr double kGap = 0.2;
// The first of 12 ids that all show which way up they lie (checked where the board is made).
constexpr int kFirstId = 120;
constexpr ValueRange kSide{60.0, 200.0};
constexpr ValueRange kTiltDegrees{0.0, 60.0};
constexpr ValueRange kBlur{0.3, 1.0};
constexpr ValueRange kNoise{1.0, 4.0};
constexpr ValueRange kInk{25.0, 60.0};
constexpr ValueRange kPaper{180.0, 235.0};
// The card over a covered marker, as a print's grey: a mid tone between ink and paper.
constexpr int kCardGrey = 140;
// Placements tried before the board's side is drawn again; a large steep board rarely fits.
constexpr int kPlacementTries = 200;

double draw(cv::RNG& rng, ValueRange range) { return rng.uniform(range.low, range.high); }

uint64_t sceneSeed(double coveredShare, int index) {
    return static_cast<uint64_t>(std::lround(coveredShare * 1000.0)) * 0x9E3779B97F4A7C15ull +
           static_cast<uint64_t>(index) + 1;
}

// Marker i's pose: the board's moved to its centre, the unit its side.
SquarePose markerPose(const SquarePose& board, const BoardMarker& marker) {
    return {board.rotation,
            board.translation + board.rotation * cv::Vec3d(marker.center[0], marker.center[1], 0)};
}

bool paperInside(const cv::Matx33d& camera, const SquarePose& board, cv::Size size) {
    const cv::Rect2f frame(0.0f, 0.0f, size.width - 1.0f, size.height - 1.0f);
    for (const BoardMarker& marker : boardMarkers(benchBoard())) {
        const MarkerQuad edge =
            printedEdgeAroundBorder(projectSquare(camera, markerPose(board, marker)));
        if (!std::all_of(edge.begin(), edge.end(),
                         [&](cv::Point2f p) { return frame.contains(p); }))
            return false;
    }
    return true;
}

// The board's pose: as a unit square at its centre seen at the drawn side, tilt and turn.
SquarePose placeBoard(cv::RNG& rng, const cv::Matx33d& camera, cv::Size size, double& side) {
    for (;;) {
        SquareView view;
        view.side = side = draw(rng, kSide);
        view.turn = rng.uniform(0.0, 2.0 * CV_PI);
        view.tilt = draw(rng, kTiltDegrees) * CV_PI / 180.0;
        view.tiltAxis = rng.uniform(0.0, 2.0 * CV_PI);
        for (int tries = 0; tries < kPlacementTries; ++tries) {
            view.centre = {rng.uniform(0.0, size.width - 1.0), rng.uniform(0.0, size.height - 1.0)};
            const SquarePose board = viewSquare(camera, view).pose;
            if (paperInside(camera, board, size)) return board;
        }
    }
}

std::vector<bool> drawCovered(cv::RNG& rng, int count, double share) {
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    for (int i = count - 1; i > 0; --i) std::swap(order[i], order[rng.uniform(0, i + 1)]);
    std::vector<bool> covered(count, false);
    for (int i = 0; i < static_cast<int>(std::lround(share * count)); ++i) covered[order[i]] = true;
    return covered;
}

PrintedSquare card() {
    return {cv::Mat(64, 64, CV_8UC1, cv::Scalar(kCardGrey)), kBorderInsetFraction};
}

}  // namespace

const BoardLayout& benchBoard() {
    static const BoardLayout layout = [] {
        const BoardLayout board = boardInMillimetres(kGrid, kFirstId, 1.0, kGap);
        CV_Assert(unorientableBoardIds(board).empty());
        return board;
    }();
    return layout;
}

CameraModel boardCamera() { return centredPinhole(2100, {1920, 1080}); }

BoardScene makeBoardScene(int index, double coveredShare, const Wallpapers& wallpapers) {
    cv::RNG rng(sceneSeed(coveredShare, index));
    const CameraModel camera = boardCamera();
    const cv::Mat background = wallpapers.randomCrop(camera.imageSize, rng);
    BoardScene board;
    board.board = placeBoard(rng, camera.cameraMatrix, camera.imageSize, board.side);
    const std::vector<BoardMarker> markers = boardMarkers(benchBoard());
    board.covered = drawCovered(rng, static_cast<int>(markers.size()), coveredShare);
    ScenePlan& plan = board.scene.plan;
    plan.size = camera.imageSize;
    plan.camera = camera.cameraMatrix;
    // One sheet under one light: every marker the same ink and paper.
    PrintLook look;
    look.ink = draw(rng, kInk);
    look.paper = draw(rng, kPaper);
    std::vector<PrintedSquare> prints, tags;
    for (size_t i = 0; i < markers.size(); ++i) {
        PlacedMarker& placed = plan.markers.emplace_back();
        placed.id = markers[i].id;
        placed.pose = markerPose(board.board, markers[i]);
        placed.border = projectSquare(camera.cameraMatrix, placed.pose);
        placed.look = look;
        prints.push_back(board.covered[i] ? card() : printedMarker(placed.id));
    }
    plan.conditions.blur = draw(rng, kBlur);
    plan.conditions.noise = draw(rng, kNoise);
    plan.noiseSeed = rng.next();
    board.scene.frame = renderScene(background, plan, prints);
    board.scene.truth = sceneTruth(plan);
#ifdef AR_HAVE_APRILTAG
    board.scene.tagTruth = board.scene.truth;
    // Distinct tags, spread over the family, others in the next frame.
    const int spacing = kTag36h11Count / static_cast<int>(markers.size());
    for (size_t i = 0; i < markers.size(); ++i) {
        board.scene.tagTruth[i].id = static_cast<int>(i) * spacing + index % spacing;
        tags.push_back(board.covered[i] ? card() : printedTag36h11(board.scene.tagTruth[i].id));
    }
    board.scene.tagFrame = renderScene(background, plan, tags);
#endif
    return board;
}
