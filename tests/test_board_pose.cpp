// Board poses from the markers the Detector finds in frames of a printed board rendered at a
// known pose: all markers seen, most covered, one left (with and without its own pose), through
// a lens with distortion, beside a marker that is not on the board, with one marker's corners
// plainly wrong, and none seen.
#include <arviewer/arviewer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "marker_board.h"
#include "support/printed_scenes.h"

using namespace arv;

namespace {

const cv::Size kImageSize(1280, 720);
// A 4x3 board of 40 mm squares 8 mm apart, as armarker prints one; every id shows which way up
// it lies.
const BoardLayout kLayout = boardInMillimetres({4, 3}, 120, 40.0, 8.0);
// The id of a marker on no board here, printed beside the board.
constexpr int kStrayId = 433;
// The board's pose: facing the camera, turned in its plane and tilted, 60 cm away (its
// markers about 90 px wide).
const cv::Matx33d kFacing(1, 0, 0, 0, -1, 0, 0, 0, -1);
const cv::Matx33d kBoardRotation = kFacing * rotation({0, 0, 1}, 20) * rotation({1, 0.4, 0}, 35);
const cv::Vec3d kBoardTranslation(-30.0, 15.0, 600.0);

CameraModel camera(bool distorted) {
    CameraModel lens = pinholeCamera(1400, 1400, 641.5, 358.25, kImageSize);
    // A webcam's lens: moves the board's outer corners by pixels.
    if (distorted)
        lens.distortion = (cv::Mat_<double>(1, 5) << -0.28, 0.11, 0.0012, -0.0008, -0.02);
    return lens;
}

// The camera-frame pose of the board's marker i.
cv::Vec3d markerTranslation(const BoardMarker& marker) {
    return kBoardTranslation + kBoardRotation * cv::Vec3d(marker.center[0], marker.center[1], 0);
}

// The board as the camera sees it, every marker printed, then the ones not in visible covered
// by a patch of grey card over its whole print; and with stray, a marker off the board beside
// it.
cv::Mat boardFrame(const CameraModel& lens, const std::vector<int>& visible, bool stray) {
    cv::Mat grey = texturedBackground(5, 128.0, kImageSize);
    for (const BoardMarker& marker : boardMarkers(kLayout)) {
        const MarkerQuad border =
            projectedMarkerCorners(kBoardRotation, markerTranslation(marker), marker.side, lens);
        pasteOnBorder(grey, printedMarker(marker.id), border);
        if (std::find(visible.begin(), visible.end(), marker.id) != visible.end()) continue;
        const MarkerQuad edge = printedEdgeAroundBorder(border);
        cv::fillConvexPoly(grey, std::vector<cv::Point>(edge.begin(), edge.end()), cv::Scalar(150),
                           cv::LINE_AA);
    }
    if (stray) pasteOnBorder(grey, printedMarker(kStrayId), borderCorners({1100, 150}, 90, 15));
    cv::Mat frame;
    cv::cvtColor(photograph(grey), frame, cv::COLOR_GRAY2BGR);
    return frame;
}

std::vector<Detection> detectionsOf(const cv::Mat& frame, const CameraModel& lens,
                                    bool poses = true) {
    DetectorOptions options;
    options.mode = DetectionMode::Robust;
    options.pose = poses;
    options.camera = lens;
    return Detector(options).detect(frame);
}

std::vector<int> allIds() {
    std::vector<int> ids;
    for (int id = kLayout.firstId; id <= kLayout.lastId(); ++id) ids.push_back(id);
    return ids;
}

// A detection whose corners start one corner round from the printed top-left: a marker read in
// the wrong turn, its corners each a side from where they belong.
void turnCorners(std::vector<Detection>& found, int id) {
    for (Detection& detection : found)
        if (detection.id == id)
            std::rotate(detection.corners.begin(), detection.corners.begin() + 1,
                        detection.corners.end());
}

}  // namespace

// What a case adds to a frame of the board.
enum class Trouble { None, Distortion, StrayMarker, TurnedCorners, NoMarkerPoses };

TEST(BoardPose, TheBoardsPoseComesFromTheMarkersSeen) {
    ASSERT_TRUE(unorientableBoardIds(kLayout).empty());
    // The marker whose corners are taken in the wrong turn.
    constexpr int kTurnedId = 125;
    const struct {
        std::string name;
        std::vector<int> visible;  // the rest are covered
        Trouble trouble;
        std::vector<int> used;          // the ids the pose should be fitted to
        double degrees, distanceShare;  // tolerances on the rotation and the translation
    } cases[] = {
        {"all markers", allIds(), Trouble::None, allIds(), 0.01, 1e-4},
        {"three left", {121, 126, 131}, Trouble::None, {121, 126, 131}, 0.05, 5e-4},
        {"one left", {126}, Trouble::None, {126}, 0.05, 1e-3},
        {"one left without its pose", {126}, Trouble::NoMarkerPoses, {126}, 0.05, 1e-3},
        {"lens distortion", allIds(), Trouble::Distortion, allIds(), 0.01, 1e-4},
        {"off the board", {120, 123, 128}, Trouble::StrayMarker, {120, 123, 128}, 0.02, 2e-4},
        {"turned", {120, 121, 125, 130}, Trouble::TurnedCorners, {120, 121, 130}, 0.02, 2e-4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CameraModel lens = camera(c.trouble == Trouble::Distortion);
        const bool stray = c.trouble == Trouble::StrayMarker;
        std::vector<Detection> found = detectionsOf(boardFrame(lens, c.visible, stray), lens,
                                                    c.trouble != Trouble::NoMarkerPoses);
        std::vector<int> foundIds;
        for (const Detection& d : found) foundIds.push_back(d.id);
        std::vector<int> expectedFound = c.visible;
        if (stray) expectedFound.push_back(kStrayId);
        std::sort(foundIds.begin(), foundIds.end());
        std::sort(expectedFound.begin(), expectedFound.end());
        ASSERT_EQ(foundIds, expectedFound) << "the frame shows what the case says";
        if (c.trouble == Trouble::TurnedCorners) turnCorners(found, kTurnedId);

        const std::optional<BoardPose> board = boardPose(boardMarkers(kLayout), found, lens);
        ASSERT_TRUE(board);
        EXPECT_LE(degreesFrom(board->pose.rvec, kBoardRotation), c.degrees);
        EXPECT_LE(cv::norm(board->pose.tvec - kBoardTranslation),
                  c.distanceShare * cv::norm(kBoardTranslation))
            << board->pose.tvec;
        EXPECT_LE(board->pose.error, 0.5);
        std::vector<int> used = board->ids;
        std::sort(used.begin(), used.end());
        EXPECT_EQ(used, c.used);
    }
}

TEST(BoardPose, NoneWithoutAMarkerOfTheBoard) {
    const CameraModel lens = camera(false);
    const std::vector<Detection> found = detectionsOf(boardFrame(lens, {}, true), lens);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(boardPose(boardMarkers(kLayout), found, lens));
    EXPECT_FALSE(boardPose(boardMarkers(kLayout), {}, lens));
}

// A small far marker fits its own tilt and the mirror tilt about equally well; the Detector
// follows one from frame to frame, and the board's pose from that marker alone keeps to it.
TEST(BoardPose, OneMarkerKeepsTheTiltItsDetectionHolds) {
    const CameraModel lens = camera(false);
    const BoardMarker marker{7, {30.0, -20.0}, 25.0};
    const cv::Matx33d tilted = kFacing * rotation({1, 1, 0}, 12);
    const cv::Matx33d mirrored = kFacing * rotation({1, 1, 0}, -12);
    const cv::Vec3d markerAt(40.0, 10.0, 1500.0);
    Detection seen;
    seen.id = marker.id;
    const MarkerQuad corners = projectedMarkerCorners(tilted, markerAt, marker.side, lens);
    for (int k = 0; k < 4; ++k) seen.corners[k] = corners[k];
    const struct {
        std::string name;
        std::optional<cv::Matx33d> held;  // the detection's pose's rotation
        cv::Matx33d expected;
        // The mirror tilt's best fit to the true tilt's corners lies a few degrees off it, and
        // 24 from the true tilt.
        double degrees;
    } cases[] = {
        {"no pose: the better fit", std::nullopt, tilted, 0.01},
        {"the mirror tilt held", mirrored, mirrored, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.pose.reset();
        if (c.held) {
            seen.pose.emplace();
            cv::Rodrigues(*c.held, seen.pose->rvec);
        }
        const std::optional<BoardPose> board = boardPose({marker}, {seen}, lens);
        ASSERT_TRUE(board);
        EXPECT_LE(degreesFrom(board->pose.rvec, c.expected), c.degrees);
        // The board's origin lies off the marker's centre, by the marker's place on the board.
        cv::Matx33d R;
        cv::Rodrigues(board->pose.rvec, R);
        const cv::Vec3d centre = board->pose.tvec + R * cv::Vec3d(30.0, -20.0, 0.0);
        EXPECT_LE(cv::norm(centre - markerAt), 0.01 * cv::norm(markerAt)) << centre;
    }
}
