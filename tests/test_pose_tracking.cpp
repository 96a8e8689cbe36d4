// Poses followed from frame to frame: the choice between a square's two mirror-image tilts
// along a marker's track, how far a track reaches, and the filter that steadies a still marker.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <random>
#include <vector>

#include "frame_detection.h"
#include "pose_smoothing.h"
#include "pose_tracking.h"
#include "rotations.h"
#include "support/printed_scenes.h"

using namespace arv;
using namespace arv::detail;

namespace {

CameraModel camera() { return pinholeCamera(1400, 1400, 640, 360, {1280, 720}); }

constexpr double kDegree = CV_PI / 180.0;

// A marker facing the camera, upright, then tilted by the given angle about a diagonal: the
// mirror tilt is the same angle the other way.
cv::Vec3d tilted(double degrees) {
    const cv::Matx33d facing(1, 0, 0, 0, -1, 0, 0, 0, -1);
    cv::Matx33d tilt;
    cv::Rodrigues(cv::normalize(cv::Vec3d(1, 1, 0)) * (degrees * kDegree), tilt);
    cv::Vec3d rvec;
    cv::Rodrigues(facing * tilt, rvec);
    return rvec;
}

// One frame of a marker seen at a pose: its corners exactly as the camera sees it.
struct Shot {
    double tiltDegrees;
    cv::Vec3d t;
};

OrientedMarker markerSeenAt(const Shot& shot) {
    cv::Matx33d R;
    cv::Rodrigues(tilted(shot.tiltDegrees), R);
    const MarkerQuad corners = projectedMarkerCorners(R, shot.t, 1.0, camera());
    OrientedMarker marker;
    marker.id = 433;
    std::copy(corners.begin(), corners.end(), marker.corners.begin());
    return marker;
}

// The tilt each frame's pose shows, as the sign of the tilt it is nearer to.
std::vector<int> tiltsShown(const std::vector<Shot>& shots, PoseTracks& tracks) {
    std::vector<int> shown;
    for (const Shot& shot : shots) {
        const auto poses = trackPoses({markerSeenAt(shot)}, camera(), 1.0, false, tracks);
        EXPECT_TRUE(poses.at(0));
        const double toward = rotationAngle(poses[0]->rvec, tilted(std::abs(shot.tiltDegrees)));
        const double away = rotationAngle(poses[0]->rvec, tilted(-std::abs(shot.tiltDegrees)));
        shown.push_back(toward < away ? 1 : -1);
    }
    return shown;
}

// Far away a square 12 degrees from face on fits both tilts about as well; near, its corners
// clearly tell which.
const cv::Vec3d kFar(0.2, 0.1, 60.0), kNear(0.2, 0.1, 15.0);

}  // namespace

TEST(PoseTracking, TheTrackedTiltWinsWhileTheCornersCannotTell) {
    const struct {
        const char* what;
        std::vector<Shot> shots;
        std::vector<int> shown;
    } cases[] = {
        {"a far marker's first frame: the better fit", {{-12, kFar}}, {-1}},
        {"a far marker after near frames",
         {{12, kNear}, {12, kNear}, {-12, kFar}, {-12, kFar}},
         {1, 1, 1, 1}},
        {"one contrary frame is shown, and only for itself",
         {{12, kNear}, {12, kFar}, {-12, kNear}, {12, kFar}, {12, kFar}},
         {1, 1, -1, 1, 1}},
        {"two contrary frames still do not turn the track over",
         {{12, kNear}, {-12, kNear}, {-12, kNear}, {12, kFar}},
         {1, -1, -1, 1}},
        {"a marker clearly turned over for three frames is followed",
         {{12, kNear}, {-12, kNear}, {-12, kNear}, {-12, kNear}, {-12, kFar}, {-12, kFar}},
         {1, -1, -1, -1, -1, -1}},
        {"a far marker whose corners fit the other tilt better three frames in a row, each "
         "within the noise of one frame's errors, is followed",
         {{-12, kNear}, {12, kFar}, {12, kFar}, {12, kFar}, {12, kFar}},
         {-1, -1, -1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PoseTracks tracks;
        EXPECT_EQ(tiltsShown(c.shots, tracks), c.shown);
    }
}

// A marker of the same id that turns up further away than a marker may move in the frames
// since is another one: its pose is its own, as is that of a marker after the tracks are
// forgotten.
TEST(PoseTracking, AFarJumpStartsANewTrack) {
    const double side = 1400.0 / kFar[2];  // pixels
    const struct {
        double shift;  // marker sides, to the right
        int frames;    // after the near frames
        int shown;
    } cases[] = {
        {0.5, 1, 1},  // within a side: the same marker
        {2.0, 1, -1},
        {2.0, 3, 1},   // lost for two frames, it may have moved further
        {2.0, 6, -1},  // lost for longer, its track is gone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift << " sides, " << c.frames << " frames on");
        PoseTracks tracks;
        tiltsShown({{12, kNear}, {12, kFar}}, tracks);
        tracks.frame += c.frames - 1;
        const cv::Vec3d shifted = kFar + cv::Vec3d(c.shift * side * kFar[2] / 1400.0, 0, 0);
        EXPECT_EQ(tiltsShown({{-12, shifted}}, tracks), std::vector<int>{c.shown});
    }
    PoseTracks tracks;
    tiltsShown({{12, kNear}, {12, kFar}}, tracks);
    tracks = PoseTracks{};
    EXPECT_EQ(tiltsShown({{-12, kFar}}, tracks), std::vector<int>{-1});
}

namespace {

// A pose sequence: the true rotation turning at a steady rate about a fixed axis and the
// translation moving at a steady rate, each frame measured with noise as a small marker in a
// noisy image is (rotation noise in degrees, translation noise as a fraction of the distance).
struct Motion {
    double degreesPerFrame, shiftPerFrame;
    double rotationNoise, translationNoise;
};

struct Errors {
    std::vector<double> measured, filtered;            // rotation errors, degrees, per frame
    std::vector<double> measuredShift, filteredShift;  // translation errors, per frame
};

cv::Vec3d truthRotation(const Motion& motion, int frame) {
    cv::Matx33d turn, base;
    cv::Rodrigues(
        cv::normalize(cv::Vec3d(0.3, 1, 0.2)) * (motion.degreesPerFrame * frame * kDegree), turn);
    cv::Rodrigues(tilted(8), base);
    cv::Vec3d rvec;
    cv::Rodrigues(base * turn, rvec);
    return rvec;
}

Errors filterRun(const Motion& motion, int frames, uint64_t seed) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise;
    PoseFilter filter;
    Errors errors;
    for (int frame = 0; frame < frames; ++frame) {
        const MarkerPose truth{truthRotation(motion, frame),
                               cv::Vec3d(0.1, -0.2, 1.0) * 30.0 +
                                   cv::Vec3d(1, 0.5, 0) * (motion.shiftPerFrame * 30.0 * frame),
                               0.0};
        cv::Matx33d R, jitter;
        cv::Rodrigues(truth.rvec, R);
        cv::Rodrigues(cv::Vec3d(noise(random), noise(random), noise(random)) *
                          (motion.rotationNoise * kDegree),
                      jitter);
        MarkerPose measured = truth;
        cv::Rodrigues(R * jitter, measured.rvec);
        measured.tvec += cv::Vec3d(noise(random), noise(random), 3 * noise(random)) *
                         (motion.translationNoise * cv::norm(truth.tvec));
        const MarkerPose filtered = smoothPose(measured, 1, filter);
        errors.measured.push_back(rotationAngle(measured.rvec, truth.rvec) / kDegree);
        errors.filtered.push_back(rotationAngle(filtered.rvec, truth.rvec) / kDegree);
        errors.measuredShift.push_back(cv::norm(measured.tvec - truth.tvec));
        errors.filteredShift.push_back(cv::norm(filtered.tvec - truth.tvec));
    }
    return errors;
}

double rms(const std::vector<double>& values, size_t from) {
    double sum = 0.0;
    for (size_t i = from; i < values.size(); ++i) sum += values[i] * values[i];
    return std::sqrt(sum / (values.size() - from));
}

}  // namespace

// A still marker's pose is averaged to a fraction of its noise; a moving one is followed about
// as closely as each frame measures it, from a slow drift to a fast turn and shift.
TEST(PoseSmoothing, SteadiesAStillMarkerAndFollowsAMovingOne) {
    constexpr int kFrames = 200, kSettled = 40;
    const struct {
        Motion motion;
        double largestShare;  // of the measurements' RMS error, rotation and translation
    } cases[] = {
        {{0, 0, 0.5, 0.002}, 0.15},      {{0, 0, 1.0, 0.004}, 0.15},
        {{0.5, 0.002, 0.5, 0.002}, 1.5}, {{2, 0.005, 0.5, 0.002}, 1.5},
        {{5, 0.02, 0.5, 0.002}, 1.5},    {{10, 0.05, 1.0, 0.004}, 1.5},
    };
    for (const auto& c : cases) {
        const Motion& m = c.motion;
        SCOPED_TRACE(testing::Message()
                     << m.degreesPerFrame << " degrees and " << m.shiftPerFrame
                     << " of the distance a frame, noise " << m.rotationNoise << " degrees");
        const Errors e = filterRun(m, kFrames, 7);
        EXPECT_LE(rms(e.filtered, kSettled), c.largestShare * rms(e.measured, kSettled));
        EXPECT_LE(rms(e.filteredShift, kSettled), c.largestShare * rms(e.measuredShift, kSettled));
    }
}

// After a move, a marker that stops is steady again within a second of video.
TEST(PoseSmoothing, SettlesSoonAfterAMoveStops) {
    std::mt19937_64 random(3);
    std::normal_distribution<double> noise;
    PoseFilter filter;
    const cv::Vec3d t(1, -2, 30);
    std::vector<double> measured, filtered;
    for (int frame = 0; frame < 90; ++frame) {
        const double tilt = 4.0 * std::min(frame, 30);  // turns 4 degrees a frame, then stops
        MarkerPose truth{tilted(tilt), t, 0.0}, pose = truth;
        cv::Matx33d R, jitter;
        cv::Rodrigues(truth.rvec, R);
        cv::Rodrigues(cv::Vec3d(noise(random), noise(random), noise(random)) * (0.5 * kDegree),
                      jitter);
        cv::Rodrigues(R * jitter, pose.rvec);
        const MarkerPose out = smoothPose(pose, 1, filter);
        if (frame < 60) continue;
        measured.push_back(rotationAngle(pose.rvec, truth.rvec));
        filtered.push_back(rotationAngle(out.rvec, truth.rvec));
    }
    EXPECT_LE(rms(filtered, 0), 0.35 * rms(measured, 0));
}

namespace {

// The rotations found in each frame of a rendered video of a small marker lying still in a
// noisy picture, followed on its track from frame to frame or, fresh, each frame measured alone
// (none where it has no pose); truth is its true rotation.
std::vector<std::optional<cv::Vec3d>> stillVideoPoses(double sidePixels, double tiltDegrees,
                                                      double noise, bool smooth, bool fresh,
                                                      cv::Vec3d& truth) {
    constexpr int kFrames = 90;
    const CameraModel frameCamera = pinholeCamera(700, 700, 319.5, 179.5, kSceneSize);
    DetectionOptions options(DetectionMode::Robust);
    options.pose = true;
    options.smooth = smooth;
    options.camera = frameCamera;
    const cv::Vec3d t(0.5, 0.3, 700.0 / sidePixels);
    truth = tilted(tiltDegrees);
    cv::Matx33d R;
    cv::Rodrigues(truth, R);
    cv::Mat page = texturedBackground(5);
    pasteOnBorder(page, printedMarker(433), projectedMarkerCorners(R, t, 1.0, frameCamera));
    const cv::Mat picture = photograph(page);
    FrameDetection found;
    std::vector<std::optional<cv::Vec3d>> rotations;
    for (int frame = 0; frame < kFrames; ++frame) {
        cv::Mat grain(picture.size(), CV_32F), noisy, colour;
        cv::RNG(frame + 1).fill(grain, cv::RNG::NORMAL, 0.0, noise);
        picture.convertTo(noisy, CV_32F);
        noisy += grain;
        noisy.convertTo(noisy, CV_8U);
        cv::cvtColor(noisy, colour, cv::COLOR_GRAY2BGR);
        if (fresh) found = FrameDetection{};
        findMarkersInFrame(colour, options, found);
        EXPECT_EQ(found.poses.size(), 1u) << "frame " << frame;
        const bool posed = found.poses.size() == 1 && found.poses[0];
        rotations.push_back(posed ? std::optional<cv::Vec3d>(found.poses[0]->rvec) : std::nullopt);
    }
    return rotations;
}

// Frames of such a video, followed on its track, whose pose is nearer the mirror tilt's than
// its own and more than a degree off.
int flippedFrames(double sidePixels, double tiltDegrees, double noise, bool smooth) {
    cv::Vec3d truth;
    const auto rotations = stillVideoPoses(sidePixels, tiltDegrees, noise, smooth, false, truth);
    const cv::Vec3d mirror = tilted(-tiltDegrees);
    int flipped = 0;
    for (const std::optional<cv::Vec3d>& rvec : rotations) {
        if (!rvec) continue;
        const double error = rotationAngle(*rvec, truth) / kDegree;
        if (error > 1.0 && rotationAngle(*rvec, mirror) / kDegree < error) ++flipped;
    }
    return flipped;
}

// The RMS angle (degrees) of the rotations found in such a video from its true one.
double rmsRotationError(double sidePixels, double tiltDegrees, double noise, bool fresh) {
    cv::Vec3d truth;
    std::vector<double> errors;
    for (const auto& rvec : stillVideoPoses(sidePixels, tiltDegrees, noise, false, fresh, truth))
        if (rvec) errors.push_back(rotationAngle(*rvec, truth) / kDegree);
    return rms(errors, 0);
}

}  // namespace

// A face-on marker fits two tilts a few degrees either side of face on, each mostly the
// corners' noise: followed on its track, its pose lies between them, nearer the truth than
// the better fit of each frame alone; a marker tilted well away from face on keeps its fit.
TEST(PoseTracking, AFaceOnMarkersPoseLiesBetweenItsTwoFits) {
    const struct {
        double side, tilt, noise;
        double largestShare;  // of the single frames' RMS error
    } cases[] = {{36, 0, 12, 0.7}, {36, 5, 10, 0.6}, {48, 15, 10, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.side << " px, " << c.tilt << " degrees, noise " << c.noise);
        const double alone = rmsRotationError(c.side, c.tilt, c.noise, true);
        const double tracked = rmsRotationError(c.side, c.tilt, c.noise, false);
        EXPECT_LE(tracked, c.largestShare * alone) << "alone " << alone << ", tracked " << tracked;
    }
}

// A small marker a few degrees from face on in a noisy video: its poses keep to its own tilt
// (following the frame before's pose alone, one contrary frame turned it over for many
// frames), and smoothed they never leave it.
TEST(PoseTracking, ASmallNearlyFaceOnMarkerKeepsItsTilt) {
    const struct { double side, tilt, noise; } cases[] = {{36, 4, 12}, {36, 5, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.side << " px, " << c.tilt << " degrees, noise " << c.noise);
        EXPECT_LE(flippedFrames(c.side, c.tilt, c.noise, false), 2);
        EXPECT_EQ(flippedFrames(c.side, c.tilt, c.noise, true), 0);
    }
}
