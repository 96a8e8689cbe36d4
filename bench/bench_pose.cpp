// Pose harness: how far the poses of ours, of the default mode's corners through OpenCV's
// planar-square solver and of AprilTag 3 lie from the truth, side by side, on scenes of
// printed markers at known poses before a known camera over real photographs. One thread.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_scenes.h"
#include "detection_scoring.h"
#include "harness_start.h"
#include "pose_detectors.h"
#include "pose_scoring.h"
#include "wallpapers.h"

using namespace arv;

namespace {

const char kUsage[] =
    "Usage: bench_pose [--quick | --smoke]\n"
    "Prints, for each detector, the markers found with a pose, rotation and translation errors\n"
    "and milliseconds per frame.\n"
    "  --quick  a twentieth of the markers\n"
    "  --smoke  one scene: a check that it runs, whose figures mean nothing\n";

// The poses case asks for 600 markers, so --quick stops at 600 / 20 = 30.
constexpr int kQuickShare = 20;

// One detector's results summed over all scenes. Each found marker adds one rotation error, one
// translation error and four corner errors, while a missed one only raises the marker count, so
// the error percentiles describe found markers alone.
struct PoseTally {
    long markers = 0;
    long found = 0;
    long frames = 0;
    double seconds = 0.0;
    std::vector<double> rotationErrors;     // degrees
    std::vector<double> translationErrors;  // per cent of the true distance
    std::vector<double> cornerErrors;       // px of the 640-wide frame, corners in printed order
};

// Scores one frame for one detector. The two lists of true markers run in parallel: truth[t] holds
// the id and corners this detector should report, placed[t] the pose the same print was rendered
// at, so they must keep the same order and length.
void score(const std::vector<TrueMarker>& truth, const std::vector<PlacedMarker>& placed,
           const std::vector<FoundPose>& found, PoseTally& tally) {
    for (size_t t = 0; t < truth.size(); ++t) {
        ++tally.markers;
        for (const FoundPose& f : found) {
            if (!detects(f.marker, truth[t])) continue;
            const SquarePose& real = placed[t].pose;
            ++tally.found;
            tally.rotationErrors.push_back(rotationErrorDegrees(f.pose.rotation, real.rotation));
            // The offset is taken relative to the distance from the camera: 0.01 off at a true
            // distance of 2 counts as 0.5 per cent.
            tally.translationErrors.push_back(100.0 *
                                              cv::norm(f.pose.translation - real.translation) /
                                              cv::norm(real.translation));
            // Corner k is compared with true corner k and no other starting corner is tried, so a
            // marker read a quarter turn round shows errors as long as its side.
            for (int k = 0; k < 4; ++k)
                tally.cornerErrors.push_back(cv::norm(f.marker.corners[k] - truth[t].corners[k]));
            // Only the first matching detection counts, so a marker reported twice cannot push the
            // found count above the number of markers.
            break;
        }
    }
    // Frames count even when nothing was found in them, since their time is in the average too.
    ++tally.frames;
}

void printTable(const QualityCase& scenes, const std::vector<PoseDetector>& detectors,
                const std::vector<PoseTally>& tallies) {
    const SceneRanges& r = scenes.ranges;
    // The case must carry a camera, as the pose case does; the optional is read without a test.
    const cv::Matx33d& camera = *r.camera;
    std::printf(
        "%ld frames of %dx%d, focal length %.0f px, principal point (%.1f, %.1f); black squares "
        "%.0f-%.0f px, tilts %.0f-%.0f degrees, blur sigma %.1f-%.1f px, noise sigma %.0f-%.0f\n\n",
        tallies[0].frames, r.size.width, r.size.height, camera(0, 0), camera(0, 2), camera(1, 2),
        r.side.low, r.side.high, r.tiltDegrees.low, r.tiltDegrees.high, r.blur.low, r.blur.high,
        r.noise.low, r.noise.high);
    std::printf("%-20s %9s | %7s %7s | %7s %7s | %6s %6s | %6s\n", "", "found", "rot50", "rot95",
                "tr50", "tr95", "c50", "c95", "ms");
    for (size_t d = 0; d < detectors.size(); ++d) {
        // Tallies are matched to detectors by position, so both vectors must keep the order main
        // built them in.
        const PoseTally& t = tallies[d];
        std::printf("%-20s %4ld/%-4ld | %6.3f° %6.3f° | %6.3f%% %6.3f%% | %6.3f %6.3f | %6.2f\n",
                    detectors[d].name.c_str(), t.found, t.markers,
                    percentile(t.rotationErrors, 0.5), percentile(t.rotationErrors, 0.95),
                    percentile(t.translationErrors, 0.5), percentile(t.translationErrors, 0.95),
                    percentile(t.cornerErrors, 0.5), percentile(t.cornerErrors, 0.95),
                    1000.0 * t.seconds / std::max(1L, t.frames));
    }
    std::printf(
        "\nfound: true markers found with their id and a pose.\n"
        "rot50, rot95: median and 95th percentile of the angle of R_found^T R_true.\n"
        "tr50, tr95: the same of |t_found - t_true|, per cent of the true distance.\n"
        "c50, c95: the same of the corner errors, px of the 640-wide frame, in printed order.\n"
        "ms: per frame, from the source frame to the poses.\n");
    for (const PoseDetector& d : detectors)
        std::printf("%s: %s.\n", d.name.c_str(), d.setup.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    HarnessSize size;
    if (!readHarnessSize(argc, argv, kUsage, size)) return 2;
    const bool quick = size.quick, smoke = size.smoke;
    cv::setNumThreads(1);
    const Wallpapers wallpapers;
    // Missing photographs end the run with status 0, so a machine without them does not report a
    // failure; bad arguments give 2.
    if (!wallpapersInstalled(wallpapers, "bench_pose")) return 0;
    const CameraModel camera = poseCamera();
    const QualityCase& scenes = poseCase();
    std::vector<PoseDetector> detectors = poseDetectors(camera);
    std::vector<PoseTally> tallies(detectors.size());
    const long wanted = smoke ? 1 : quick ? scenes.markers / kQuickShare : scenes.markers;
    // The loop counts markers, not scenes, and works in whole scenes, so it can pass the wanted
    // number: 28 markers counted out of 30 still bring one more full scene. The first detector's
    // tally stands for all, which needs the detector list to hold at least one entry.
    for (int index = 0; tallies[0].markers < wanted; ++index) {
        const BenchScene scene = makeBenchScene(scenes, index, wallpapers);
        for (size_t d = 0; d < detectors.size(); ++d) {
            const std::vector<FoundPose> found =
                timedPoses(detectors[d], scene, tallies[d].seconds);
            // Truth is asked for per detector because the AprilTag column reads a twin frame with
            // other ids, while the poses come from the plan both frames share.
            score(truthFor(detectors[d], scene), scene.plan.markers, found, tallies[d]);
        }
    }
    printTable(scenes, detectors, tallies);
    return 0;
}
