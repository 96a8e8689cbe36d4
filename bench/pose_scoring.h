#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "marker_scene.h"
#include "pose_detectors.h"
#include "square_view.h"

// How the poses a detector gives compare with the true ones, frame by frame and over a clip.

// A square seen from afar fits two tilts about equally well, mirror images of each other about
// the line of sight. A found pose is flipped when its normal lies nearer the mirror tilt's
// than the true one's and its rotation is more than kFlipMinDegrees off: below that, the two
// normals are too close for nearer to mean anything.
constexpr double kFlipMinDegrees = 1.0;
// Nearer by less than this (degrees) is a tie, as for a marker that faces the camera, whose
// mirror tilt is its true one: rounding alone parts the two angles by far less.
constexpr double kNearerMarginDegrees = 1e-6;

enum class FrameVerdict { NoPose, Posed, Flipped };

// The angle of R_found^T R_true, degrees.
double rotationErrorDegrees(const cv::Matx33d& found, const cv::Matx33d& truth);

bool isFlipped(const cv::Matx33d& found, const SquarePose& truth);

// What one detector did over one clip.
struct ClipTally {
    std::vector<FrameVerdict> verdicts;  // one per frame
    std::vector<double> errors;          // rotation errors, degrees, of the frames with a pose
    std::vector<cv::Matx33d> rotations;  // the rotations found in those frames
    double seconds = 0.0;                // spent in the detector
};

// One frame: the pose found for the true marker, if any (the first detection of it).
void scoreClipFrame(const TrueMarker& truth, const SquarePose& truePose,
                    const std::vector<FoundPose>& found, ClipTally& tally);

long countVerdicts(const ClipTally& tally, FrameVerdict verdict);

// The root mean square angle between each rotation and their mean (the mean of the matrices
// taken back to the nearest rotation), degrees; NaN for none.
double rotationJitterDegrees(const std::vector<cv::Matx33d>& rotations);

// How many frames after frame contrary, one after another, are flipped; none when there is a
// frame before it that was not posed unflipped, since then the contrary frame did not turn it.
std::optional<long> framesFlippedAfter(const ClipTally& tally, int contrary);
