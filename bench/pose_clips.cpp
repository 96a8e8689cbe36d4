#include "pose_clips.h"

#include <cmath>
#include <cstdio>

#include "apriltag_peer.h"
#include "bit_grid.h"

using namespace arv;
using namespace arv::detail;

namespace {

// Lens softness of every clip, Gaussian sigma in pixels: a sharp webcam's.
constexpr double kLensBlur = 0.6;
// The marker is placed in the middle of the frame, this share of each side from its edges.
constexpr double kCentralMargin = 0.25;
// Noise sigma of the frame in a burst: a frame of a dim sensor's worst, on which detectors may
// still find the marker but measure it badly.
constexpr double kBurstNoise = 40.0;
// The sweep's tilt goes from minus to plus this.
constexpr double kSweepTiltDegrees = 20.0;
// Hand-held wobble: how far the centre (pixels), the tilt and the in-plane turn (degrees) and
// the side (pixels) wander from where they start, and over how many frames they forget.
constexpr double kWobbleShift = 3.0;
constexpr double kWobbleDegrees = 2.0;
constexpr double kWobbleSide = 1.0;
constexpr double kWobbleMemory = 15.0;
// The fast move: the centre on a Lissajous figure over most of the frame (amplitudes in pixels,
// periods in frames: up to 43 px a frame), turning in the image and about its tilt axis a few
// degrees a frame, the tilt swinging about a middle value.
constexpr double kFastSide = 96.0;
constexpr double kFastAmplitudeX = 440.0, kFastAmplitudeY = 220.0;
constexpr double kFastPeriodX = 80.0, kFastPeriodY = 53.0;
constexpr double kFastTurnDegrees = 3.0, kFastAxisDegrees = 2.0;
constexpr double kFastTilt = 30.0, kFastTiltSwing = 15.0, kFastTiltPeriod = 97.0;
// The share of the frame interval the shutter is open (1/120 s at 30 frames a second): the
// motion blur is this share of the way the centre goes in a frame.
constexpr double kExposureShare = 0.25;
// Noise sigma of the moving clips: a lit scene's.
constexpr double kMovingNoise = 4.0;

double radians(double degrees) { return degrees * CV_PI / 180.0; }

template <typename... Values>
std::string formatted(const char* format, Values... values) {
    char text[96];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

uint64_t frameSeed(uint64_t clip, int index) {
    return clip * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(index) + 1;
}

// A clip's codes, drawn from its seed; rng goes on to draw the rest of the clip.
PoseClip startClip(std::string name, uint64_t seed, cv::RNG& rng) {
    PoseClip clip;
    clip.name = std::move(name);
    clip.seed = seed;
    do {
        clip.id = rng.uniform(0, kMaxMarkerId + 1);
    } while (!isOrientableMarker(clip.id));
    clip.tagId = rng.uniform(0, kTag36h11Count);
    return clip;
}

// A marker of the given side and tilt somewhere in the middle of the frame, turned and tilted
// any way.
SquareView drawView(cv::RNG& rng, double side, double tiltDegrees) {
    const cv::Size size = poseCamera().imageSize;
    SquareView view;
    view.side = side;
    view.centre = {rng.uniform(kCentralMargin, 1.0 - kCentralMargin) * (size.width - 1),
                   rng.uniform(kCentralMargin, 1.0 - kCentralMargin) * (size.height - 1)};
    view.turn = rng.uniform(0.0, 2.0 * CV_PI);
    view.tilt = radians(tiltDegrees);
    view.tiltAxis = rng.uniform(0.0, 2.0 * CV_PI);
    return view;
}

PoseClip stillClip(uint64_t seed, int frames, double side, double tiltDegrees, double noise) {
    cv::RNG rng(seed);
    PoseClip clip = startClip(
        formatted("still %.0f px, tilt %.0f°, noise %.0f", side, tiltDegrees, noise), seed, rng);
    clip.steady = true;
    clip.frames.assign(frames, ClipFrame{drawView(rng, side, tiltDegrees), noise});
    return clip;
}

PoseClip sweepClip(uint64_t seed, int frames, double side, double noise) {
    cv::RNG rng(seed);
    PoseClip clip = startClip(formatted("sweep %.0f° to %.0f°, %.0f px, noise %.0f",
                                        -kSweepTiltDegrees, kSweepTiltDegrees, side, noise),
                              seed, rng);
    const SquareView start = drawView(rng, side, 0.0);
    for (int k = 0; k < frames; ++k) {
        SquareView view = start;
        view.tilt = radians(kSweepTiltDegrees * (2.0 * k / (frames - 1) - 1.0));
        clip.frames.push_back({view, noise});
    }
    return clip;
}

// A random walk pulled back toward zero, wandering about sd from it and forgetting its past over
// about memory frames (an Ornstein-Uhlenbeck process), from zero.
std::vector<double> wander(cv::RNG& rng, int frames, double sd, double memory) {
    const double pull = 1.0 / memory;
    const double step = sd * std::sqrt(1.0 - (1.0 - pull) * (1.0 - pull));
    std::vector<double> values(frames, 0.0);
    for (int k = 1; k < frames; ++k) values[k] = (1.0 - pull) * values[k - 1] + rng.gaussian(step);
    return values;
}

PoseClip wobbleClip(uint64_t seed, int frames, double side, double tiltDegrees, double noise) {
    cv::RNG rng(seed);
    PoseClip clip =
        startClip(formatted("hand-held %.0f px, tilt %.0f°, noise %.0f", side, tiltDegrees, noise),
                  seed, rng);
    const SquareView start = drawView(rng, side, tiltDegrees);
    // The tilt as a rotation vector in the image plane, so that it wanders about any axis.
    const cv::Vec2d tilt =
        tiltDegrees * cv::Vec2d(std::cos(start.tiltAxis), std::sin(start.tiltAxis));
    const auto walk = [&](double sd) { return wander(rng, frames, sd, kWobbleMemory); };
    const std::vector<double> dx = walk(kWobbleShift), dy = walk(kWobbleShift);
    const std::vector<double> tx = walk(kWobbleDegrees), ty = walk(kWobbleDegrees);
    const std::vector<double> turn = walk(kWobbleDegrees), grow = walk(kWobbleSide);
    for (int k = 0; k < frames; ++k) {
        SquareView view = start;
        view.centre += cv::Point2d(dx[k], dy[k]);
        const cv::Vec2d t = tilt + cv::Vec2d(tx[k], ty[k]);
        view.tilt = radians(cv::norm(t));
        view.tiltAxis = std::atan2(t[1], t[0]);
        view.turn += radians(turn[k]);
        view.side += grow[k];
        clip.frames.push_back({view, noise});
    }
    return clip;
}

cv::Point2d fastCentre(double k) {
    const cv::Size size = poseCamera().imageSize;
    return {(size.width - 1) / 2.0 + kFastAmplitudeX * std::sin(2.0 * CV_PI * k / kFastPeriodX),
            (size.height - 1) / 2.0 + kFastAmplitudeY * std::sin(2.0 * CV_PI * k / kFastPeriodY)};
}

PoseClip fastClip(uint64_t seed, int frames) {
    cv::RNG rng(seed);
    const double fastest = std::hypot(2.0 * CV_PI * kFastAmplitudeX / kFastPeriodX,
                                      2.0 * CV_PI * kFastAmplitudeY / kFastPeriodY);
    PoseClip clip = startClip(formatted("fast %.0f px, up to %.0f px and %.0f° a frame, noise %.0f",
                                        kFastSide, fastest, kFastTurnDegrees, kMovingNoise),
                              seed, rng);
    const SquareView start = drawView(rng, kFastSide, kFastTilt);
    for (int k = 0; k < frames; ++k) {
        SquareView view = start;
        view.centre = fastCentre(k);
        view.turn += radians(kFastTurnDegrees * k);
        view.tiltAxis += radians(kFastAxisDegrees * k);
        view.tilt =
            radians(kFastTilt + kFastTiltSwing * std::sin(2.0 * CV_PI * k / kFastTiltPeriod));
        const cv::Point2d way = fastCentre(k + 0.5) - fastCentre(k - 0.5);
        clip.frames.push_back(
            {view, kMovingNoise, kExposureShare * cv::norm(way), std::atan2(way.y, way.x)});
    }
    return clip;
}

// The clip with frame contrary showing the marker tilted the other way about its line of sight.
PoseClip withMirrorTilt(PoseClip clip, int contrary, const char* label) {
    clip.name += label;
    clip.steady = false;
    clip.contrary = contrary;
    clip.frames[contrary].view.tilt *= -1.0;
    return clip;
}

}  // namespace

std::vector<PoseClip> poseClips(int frames) {
    CV_Assert(frames >= 2);
    // The contrary clips are this one but for their contrary frame.
    const PoseClip still = stillClip(0x5702, frames, 48.0, 10.0, 10.0);
    std::vector<PoseClip> clips = {
        stillClip(0x5701, frames, 36.0, 10.0, 10.0),
        still,
        stillClip(0x5703, frames, 48.0, 0.0, 10.0),
        stillClip(0x5704, frames, 48.0, 15.0, 10.0),
        stillClip(0x5705, frames, 42.0, 10.0, 8.0),
        stillClip(0x5706, frames, 42.0, 10.0, 12.0),
        sweepClip(0x5707, frames, 48.0, 10.0),
        wobbleClip(0x5708, frames, 48.0, 8.0, 10.0),
        fastClip(0x5709, frames),
    };
    // In the middle, and first, where no frame before tells the true tilt from the mirror one.
    clips.push_back(withMirrorTilt(still, frames / 2, ", one frame its mirror tilt"));
    clips.push_back(withMirrorTilt(still, 0, ", the first frame its mirror tilt"));
    PoseClip burst = still;
    burst.name += formatted(", one frame noise %.0f", kBurstNoise);
    burst.contrary = frames / 2;
    burst.frames[burst.contrary].noise = kBurstNoise;
    clips.push_back(burst);
    return clips;
}

ClipPrints clipPrints(const PoseClip& clip, const Wallpapers& wallpapers) {
    cv::RNG rng(clip.seed);
    ClipPrints prints;
    prints.background = wallpapers.randomCrop(poseCamera().imageSize, rng);
    prints.marker = printedMarker(clip.id);
#ifdef AR_HAVE_APRILTAG
    prints.tag = printedTag36h11(clip.tagId);
#endif
    return prints;
}

BenchScene clipFrame(const PoseClip& clip, const ClipPrints& prints, int index) {
    const CameraModel camera = poseCamera();
    const ClipFrame& frame = clip.frames[index];
    const SeenSquare seen = viewSquare(camera.cameraMatrix, frame.view);
    PlacedMarker marker;
    marker.id = clip.id;
    marker.border = seen.corners;
    marker.pose = seen.pose;
    BenchScene scene;
    scene.plan.size = camera.imageSize;
    scene.plan.camera = camera.cameraMatrix;
    scene.plan.markers = {marker};
    scene.plan.conditions.blur = kLensBlur;
    scene.plan.conditions.noise = frame.noise;
    scene.plan.conditions.motionLength = frame.motionLength;
    scene.plan.conditions.motionAngle = frame.motionAngle;
    scene.plan.noiseSeed = frameSeed(clip.seed, index);
    scene.frame = renderScene(prints.background, scene.plan, {prints.marker});
    scene.truth = sceneTruth(scene.plan);
    if (!prints.tag.image.empty()) {
        scene.tagFrame = renderScene(prints.background, scene.plan, {prints.tag});
        scene.tagTruth = scene.truth;
        scene.tagTruth[0].id = clip.tagId;
    }
    return scene;
}
