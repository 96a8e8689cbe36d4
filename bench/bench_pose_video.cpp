// Video pose harness: clips of one printed marker before a known camera over real photographs,
// each frame with its true pose, run through each detector frame after frame as a video goes
// through the viewer: how often a pose is found, how often it is the mirror tilt, how far it
// lies from the truth, how much it shakes on a still marker and how long a wrong pose holds
// after one contrary frame. One thread.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench_scenes.h"
#include "detection_scoring.h"
#include "frame_detection.h"
#include "harness_start.h"
#include "pose_clips.h"
#include "pose_detectors.h"
#include "pose_scoring.h"
#include "wallpapers.h"

using namespace arv;
using namespace arv::detail;

namespace {

const char kUsage[] =
    "Usage: bench_pose_video [--quick | --smoke] [--clips TEXT] [--no-apriltag]\n"
    "Prints, for each clip and detector, the frames with a pose, the flips to the mirror tilt,\n"
    "rotation errors, jitter, the frames a wrong pose holds and milliseconds per frame.\n"
    "  --quick        clips a fifth as long\n"
    "  --smoke        one short clip: a check that it runs, whose figures mean nothing\n"
    "  --clips TEXT   only the clips whose name contains TEXT\n"
    "  --no-apriltag  only our columns (AprilTag takes most of the time)\n";

constexpr int kClipFrames = 300;  // ten seconds at 30 frames a second
constexpr int kQuickShare = 5;
constexpr int kSmokeFrames = 6;  // the contrary frame and frames after it

// Our columns, one entry each: another setting of ours (a filter over frames, say) is one more
// entry here.
struct OurVariant {
    std::string name;
    std::string setup;
    DetectionOptions options;
};

std::vector<OurVariant> ourVariants(const CameraModel& camera) {
    DetectionOptions perFrame(DetectionMode::Robust);
    perFrame.pose = true;
    perFrame.camera = camera;
    DetectionOptions smoothed = perFrame;
    smoothed.smooth = true;
    return {
        {"ours", "each frame's pose as --pose gives it, the true camera", perFrame},
        {"ours --smooth", "the poses filtered over time as --smooth gives them", smoothed},
    };
}

// The detectors, fresh for each clip, since ours carries each marker's pose from frame to frame.
std::vector<PoseDetector> clipDetectors(const CameraModel& camera, bool withAprilTag) {
    std::vector<PoseDetector> detectors;
    for (const OurVariant& v : ourVariants(camera))
        detectors.push_back(ourVideoPoses(v.name, v.setup, v.options));
    if (!withAprilTag) return detectors;
    if (std::optional<PoseDetector> tags = aprilTagPoses(camera)) detectors.push_back(*tags);
    return detectors;
}

// Which clips and columns to run, beyond the harness's size.
struct ClipSelection {
    std::string nameContains;  // empty: every clip
    bool aprilTag = true;
};

// Takes this harness's own options out of the command line, leaving the size words for
// readHarnessSize; false, with usage printed on standard error, for --clips without its text.
bool readClipSelection(int& argc, char** argv, ClipSelection& selection) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--no-apriltag") {
            selection.aprilTag = false;
        } else if (word == "--clips") {
            if (++i == argc) {
                std::fputs(kUsage, stderr);
                return false;
            }
            selection.nameContains = argv[i];
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
}

std::vector<ClipTally> runClip(const PoseClip& clip, const Wallpapers& wallpapers,
                               std::vector<PoseDetector>& detectors) {
    const ClipPrints prints = clipPrints(clip, wallpapers);
    std::vector<ClipTally> tallies(detectors.size());
    for (size_t index = 0; index < clip.frames.size(); ++index) {
        const BenchScene scene = clipFrame(clip, prints, static_cast<int>(index));
        for (size_t d = 0; d < detectors.size(); ++d) {
            const std::vector<FoundPose> found =
                timedPoses(detectors[d], scene, tallies[d].seconds);
            scoreClipFrame(truthFor(detectors[d], scene)[0], scene.plan.markers[0].pose, found,
                           tallies[d]);
        }
    }
    return tallies;
}

// An angle for the table, "-" for none (NaN).
std::string degrees(double value) {
    if (std::isnan(value)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

double mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values) sum += v;
    return values.empty() ? std::nan("") : sum / values.size();
}

// The frames a wrong pose holds after the clip's contrary frame, if it has one.
std::string held(const PoseClip& clip, const ClipTally& tally) {
    if (clip.contrary < 0) return "-";
    const std::optional<long> frames = framesFlippedAfter(tally, clip.contrary);
    return frames ? std::to_string(*frames) : "pre";
}

void printClip(const PoseClip& clip, const std::vector<PoseDetector>& detectors,
               const std::vector<ClipTally>& tallies) {
    std::printf("%s, %zu frames\n", clip.name.c_str(), clip.frames.size());
    for (size_t d = 0; d < detectors.size(); ++d) {
        const ClipTally& t = tallies[d];
        const long frames = static_cast<long>(t.verdicts.size());
        std::printf(
            "  %-14s %4ld/%-4ld %5ld | %7s %7s %7s | %7s | %5s | %6.2f\n",
            detectors[d].name.c_str(), frames - countVerdicts(t, FrameVerdict::NoPose), frames,
            countVerdicts(t, FrameVerdict::Flipped), degrees(percentile(t.errors, 0.5)).c_str(),
            degrees(percentile(t.errors, 0.95)).c_str(), degrees(mean(t.errors)).c_str(),
            degrees(clip.steady ? rotationJitterDegrees(t.rotations) : std::nan("")).c_str(),
            held(clip, t).c_str(), 1000.0 * t.seconds / std::max(1L, frames));
    }
}

void printHeader() {
    const CameraModel camera = poseCamera();
    std::printf(
        "Clips of %dx%d frames, focal length %.0f px, principal point (%.1f, %.1f); one marker, "
        "sides in px of the frame, tilts from facing the camera\n\n",
        camera.imageSize.width, camera.imageSize.height, camera.cameraMatrix(0, 0),
        camera.cameraMatrix(0, 2), camera.cameraMatrix(1, 2));
    std::printf("  %-14s %9s %5s | %7s %7s %7s | %7s | %5s | %6s\n", "", "posed", "flips", "rot50",
                "rot95", "mean", "jitter", "held", "ms");
}

void printLegend(const std::vector<PoseDetector>& detectors) {
    std::printf(
        "\nposed: frames in which the marker was found with its id and a pose.\n"
        "flips: of them, frames whose pose's normal lies nearer the mirror tilt's (about the "
        "line of sight) than the true one's, more than %.0f° off.\n"
        "rot50, rot95, mean: median, 95th percentile and mean of the angle of R_found^T R_true, "
        "degrees.\n"
        "jitter: on still markers, the RMS angle of the found rotations about their mean, "
        "degrees.\n"
        "held: after the contrary frame, the frames one after another that are flips (pre: the "
        "frame before it was already flipped or without a pose).\n"
        "ms: per frame, from the source frame to the poses.\n",
        kFlipMinDegrees);
    for (const PoseDetector& d : detectors)
        std::printf("%s: %s.\n", d.name.c_str(), d.setup.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    ClipSelection selection;
    HarnessSize size;
    if (!readClipSelection(argc, argv, selection) || !readHarnessSize(argc, argv, kUsage, size))
        return 2;
    const bool quick = size.quick, smoke = size.smoke;
    cv::setNumThreads(1);
    const Wallpapers wallpapers;
    if (!wallpapersInstalled(wallpapers, "bench_pose_video")) return 0;
    const int frames = smoke ? kSmokeFrames : quick ? kClipFrames / kQuickShare : kClipFrames;
    std::vector<PoseClip> clips = poseClips(frames);
    // The clip that takes every path: a contrary frame on a still marker.
    if (smoke) clips = {clips.back()};
    clips.erase(std::remove_if(clips.begin(), clips.end(),
                               [&](const PoseClip& clip) {
                                   return clip.name.find(selection.nameContains) ==
                                          std::string::npos;
                               }),
                clips.end());
    const CameraModel camera = poseCamera();
    printHeader();
    std::vector<PoseDetector> detectors;
    for (const PoseClip& clip : clips) {
        detectors = clipDetectors(camera, selection.aprilTag);
        printClip(clip, detectors, runClip(clip, wallpapers, detectors));
        std::fflush(stdout);
    }
    printLegend(detectors);
    return 0;
}
