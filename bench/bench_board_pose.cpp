// Board pose harness: a printed 4x3 board before a known camera over real photographs, none, a
// quarter or half of its markers covered, its pose from all the markers read against the truth,
// beside each marker's own pose (ours, and AprilTag 3's on tag twins of the same frames). One
// thread.
#include <arviewer/arviewer.h>

#include <chrono>
#include <cstdio>
#include <opencv2/calib3d.hpp>
#include <optional>
#include <string>
#include <vector>

#include "board_scenes.h"
#include "detection_scoring.h"
#include "harness_start.h"
#include "pose_detectors.h"
#include "pose_scoring.h"
#include "wallpapers.h"

using namespace arv;

namespace {

const char kUsage[] =
    "Usage: bench_board_pose [--quick | --smoke]\n"
    "Prints, for each share of a board's markers covered and each band of marker sides, the\n"
    "frames with a marker read and with the board's pose, and the rotation and translation\n"
    "errors of the board's pose, of our single markers' and of AprilTag 3's single tags'.\n"
    "  --quick  a fifth of the frames\n"
    "  --smoke  one frame for each share: a check that it runs, whose figures mean nothing\n";

constexpr int kFramesPerShare = 150;
constexpr int kQuickShare = 5;
const double kCoveredShares[] = {0.0, 0.25, 0.5};
// Bands of the markers' mean side as seen (pixels of the 1920x1080 frame).
const ValueRange kSideBands[] = {{60.0, 100.0}, {100.0, 150.0}, {150.0, 200.0}};

// Rotation (degrees) and translation (per cent of the true distance) errors of poses.
struct PoseErrors {
    std::vector<double> rotation, translation;

    void add(const cv::Matx33d& R, const cv::Vec3d& t, const SquarePose& truth) {
        rotation.push_back(rotationErrorDegrees(R, truth.rotation));
        translation.push_back(100.0 * cv::norm(t - truth.translation) /
                              cv::norm(truth.translation));
    }
    void add(const MarkerPose& pose, const SquarePose& truth) {
        cv::Matx33d R;
        cv::Rodrigues(pose.rvec, R);
        add(R, pose.tvec, truth);
    }
    void append(const PoseErrors& other) {
        rotation.insert(rotation.end(), other.rotation.begin(), other.rotation.end());
        translation.insert(translation.end(), other.translation.begin(), other.translation.end());
    }
};

struct BoardTally {
    long frames = 0;
    long read = 0;   // frames where we read at least one marker of the board
    long posed = 0;  // frames with the board's pose
    PoseErrors board, ours, tags;
    double boardSeconds = 0.0;  // in boardPose alone

    void append(const BoardTally& other) {
        frames += other.frames, read += other.read, posed += other.posed;
        board.append(other.board), ours.append(other.ours), tags.append(other.tags);
        boardSeconds += other.boardSeconds;
    }
};

// The board's marker of this id, by its index; -1 for an id not on the board.
int boardIndex(int id) {
    const BoardLayout& board = benchBoard();
    return id >= board.firstId && id <= board.lastId() ? id - board.firstId : -1;
}

// Our detections of a frame: each board marker's own pose, then the board's from all of them.
void scoreOurs(const std::vector<Detection>& found, const BoardScene& frame, BoardTally& tally) {
    bool read = false;
    for (const Detection& detection : found) {
        const int i = boardIndex(detection.id);
        if (i < 0) continue;
        read = true;
        if (detection.pose) tally.ours.add(*detection.pose, frame.scene.plan.markers[i].pose);
    }
    const auto start = std::chrono::steady_clock::now();
    const std::optional<BoardPose> board =
        boardPose(boardMarkers(benchBoard()), found, boardCamera());
    tally.boardSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    tally.read += read;
    if (!board) return;
    ++tally.posed;
    tally.board.add(board->pose, frame.board);
}

// AprilTag's poses of the tag twins, each matched to its marker by its id.
void scoreTags(const std::vector<FoundPose>& found, const BoardScene& frame, BoardTally& tally) {
    const std::vector<TrueMarker>& truth = frame.scene.tagTruth;
    for (const FoundPose& tag : found) {
        for (size_t i = 0; i < truth.size(); ++i) {
            if (tag.marker.id != truth[i].id) continue;
            tally.tags.add(tag.pose.rotation, tag.pose.translation,
                           frame.scene.plan.markers[i].pose);
        }
    }
}

int sideBand(double side) {
    for (size_t b = 0; b < std::size(kSideBands); ++b)
        if (side < kSideBands[b].high) return static_cast<int>(b);
    return static_cast<int>(std::size(kSideBands)) - 1;
}

// One group of columns: how many poses, the medians and the 95th percentile of the rotation.
void printErrors(const PoseErrors& e) {
    std::printf(" | %4zu %7.4f° %7.4f° %7.4f%%", e.rotation.size(), percentile(e.rotation, 0.5),
                percentile(e.rotation, 0.95), percentile(e.translation, 0.5));
}

void printRow(const std::string& covered, const std::string& sides, const BoardTally& t) {
    std::printf("%-8s %-8s %4ld %4ld", covered.c_str(), sides.c_str(), t.frames, t.read);
    printErrors(t.board);
    printErrors(t.ours);
    printErrors(t.tags);
    std::printf(" | %5.2f | %4.0f\n",
                percentile(t.board.rotation, 0.5) / percentile(t.ours.rotation, 0.5),
                1e6 * t.boardSeconds / std::max(1L, t.frames));
}

void printTable(const std::vector<std::vector<BoardTally>>& tallies, bool withTags) {
    const CameraModel camera = boardCamera();
    std::printf(
        "A 4x3 board of markers a fifth of a side apart, seen by a %dx%d camera of focal length "
        "%.0f px: markers of %.0f-%.0f px, tilted up to 60 degrees, blur sigma 0.3-1.0 px, noise "
        "sigma 1-4; covered markers under a plain card each.\n\n",
        camera.imageSize.width, camera.imageSize.height, camera.cameraMatrix(0, 0),
        kSideBands[0].low, std::end(kSideBands)[-1].high);
    const char* group = "    n   rot50    rot95     tr50";
    std::printf("%-27s | %-31s | %-31s | %-31s |\n", "", "board", "ours, each marker",
                "AprilTag 3, each tag");
    std::printf("%-8s %-8s %4s %4s | %s | %s | %s | %5s | %4s\n", "covered", "sides", "fr", "read",
                group, group, group, "ratio", "us");
    BoardTally everything;
    for (size_t s = 0; s < tallies.size(); ++s) {
        const std::string covered = std::to_string(std::lround(100 * kCoveredShares[s])) + " %";
        BoardTally all;
        for (size_t b = 0; b < tallies[s].size(); ++b) {
            const std::string sides = std::to_string(std::lround(kSideBands[b].low)) + "-" +
                                      std::to_string(std::lround(kSideBands[b].high));
            printRow(covered, sides, tallies[s][b]);
            all.append(tallies[s][b]);
        }
        printRow(covered, "all", all);
        everything.append(all);
    }
    printRow("all", "all", everything);
    std::printf(
        "\nfr: frames; read: frames where we read at least one of the board's markers.\n"
        "n: poses (board: frames with the board's pose; ours, AprilTag: markers with a pose).\n"
        "rot50, rot95: median and 95th percentile of the angle of R_found^T R_true; tr50: median "
        "of |t_found - t_true|, per cent of the true distance.\n"
        "board: arv::boardPose over the robust mode's detections, the true camera. ours: the "
        "robust mode's single-marker poses (--pose) of the same detections. AprilTag 3: %s.\n"
        "ratio: board rot50 over ours rot50. us: microseconds per frame in arv::boardPose.\n",
        withTags ? "tag36h11 twins of the same frames, estimate_tag_pose"
                 : "not built (no libapriltag-dev)");
}

}  // namespace

int main(int argc, char** argv) {
    HarnessSize size;
    if (!readHarnessSize(argc, argv, kUsage, size)) return 2;
    cv::setNumThreads(1);
    const Wallpapers wallpapers;
    if (!wallpapersInstalled(wallpapers, "bench_board_pose")) return 0;
    const int frames = size.smoke   ? 1
                       : size.quick ? kFramesPerShare / kQuickShare
                                    : kFramesPerShare;
    const CameraModel camera = boardCamera();
    DetectorOptions options;
    options.mode = DetectionMode::Robust;
    options.pose = true;
    options.camera = camera;
    Detector detector(options);
    const std::optional<PoseDetector> tags = aprilTagPoses(camera);
    std::vector<std::vector<BoardTally>> tallies(std::size(kCoveredShares),
                                                 std::vector<BoardTally>(std::size(kSideBands)));
    for (size_t s = 0; s < std::size(kCoveredShares); ++s) {
        for (int index = 0; index < frames; ++index) {
            const BoardScene frame = makeBoardScene(index, kCoveredShares[s], wallpapers);
            BoardTally& tally = tallies[s][sideBand(frame.side)];
            ++tally.frames;
            detector.startInput();  // unrelated stills: no marker follows from the frame before
            scoreOurs(detector.detect(frame.scene.frame), frame, tally);
            double seconds = 0.0;
            if (tags) scoreTags(timedPoses(*tags, frame.scene, seconds), frame, tally);
        }
    }
    printTable(tallies, tags.has_value());
    return 0;
}
