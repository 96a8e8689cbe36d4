#pragma once

/// @file
/// The marker detector: arv::Detector finds the markers of an image with the options of
/// arv::DetectorOptions and returns one arv::Detection each.

#include <array>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "camera_model.h"
#include "detection_trace.h"
#include "marker_pose.h"

namespace arv {

using ::CameraModel;
using ::DetectionTrace;
using ::MarkerPose;

/// How markers are searched for.
enum class DetectionMode {
    /// The viewer's default: the image scaled to 640 pixels wide, thresholded, its contours'
    /// squares read through a 100 by 100 canonical image; integer corners.
    Contour,
    /// Small, distant, steep, blurred and unevenly lit markers; sub-pixel corners measured at
    /// the image's own resolution, each code read cell by cell in the image.
    Robust,
};

/// What a Detector searches for and measures.
struct DetectorOptions {
    /// The search; DetectionMode::Contour by default.
    DetectionMode mode = DetectionMode::Contour;
    /// Also each marker's pose (implies DetectionMode::Robust, whose corners it is measured from).
    bool pose = false;
    /// The camera's intrinsics, for images of any size (scaled to each); without them, a guess
    /// from the image (focal length equal to its width, no distortion).
    std::optional<CameraModel> camera;
    /// The black square's side, in the unit the poses' translations are given in.
    double markerSide = 1.0;
    /// Flip each image left to right before anything else, for a mirrored source (a selfie
    /// camera's preview): every mirrored code reads as another valid code.
    bool mirror = false;
    /// With poses, filter each marker's pose over the images of one input (steady on a still
    /// marker, for drawing); without it each image's pose is its own measurement.
    bool smooth = false;
    /// Also the squares whose code was not read, with id -1 and confidence 0, as the contour
    /// mode finds them (the robust mode lists only the markers whose code it read, and ignores
    /// it). Off by default.
    bool includeUnread = false;
    /// Leave out the markers read with a confidence below this (see Detection::confidence);
    /// the squares of includeUnread stay. 0 by default: every marker read.
    double minConfidence = 0.0;
};

/// One marker found in an image.
struct Detection {
    /// The marker's identifier, 0 to 1023; -1 for a square of DetectorOptions::includeUnread.
    int id = -1;
    /// Outer corners of the black square in the caller's image pixels (pixel centres at whole
    /// numbers, as in OpenCV; of the flipped image with DetectorOptions::mirror), clockwise as
    /// seen in the image. The contour mode's are the whole pixels of the image scaled to 640
    /// wide, mapped to the caller's. The robust mode's are sub-pixel and start at the printed
    /// top-left corner; in an image over 640 wide they are measured in the image itself.
    std::array<cv::Point2f, 4> corners;
    /// The mean of the corners (in the contour mode, the whole-pixel centre the viewer uses,
    /// mapped alike).
    cv::Point2f center;
    /// Quarter turns clockwise from upright of the printed marker as seen in the image (0..3).
    int rotation = 0;
    /// The code reads as a valid code in more than one orientation: which way up it is (and
    /// for some codes which id) cannot be told from the image alone.
    bool symmetric = false;
    /// Code cells that could not be read and were decoded as unknown (0 when read whole).
    int erased = 0;
    /// How clearly the code was read, 0 to 1: the decision margin of its weakest code cell,
    /// the distance of the cell's grey from the threshold that splits ink from paper, on the
    /// side it was read as, as a share of half the ink-paper contrast, capped at 1. 1 when every
    /// code cell is as dark as the ink or as light as the paper; near 0 when some cell barely
    /// fell on its side, so one more shadow, glint or smear could have changed the reading. The
    /// contour mode measures the middle of each cell of the marker's 100 by 100 image against
    /// that image's Otsu threshold; the robust mode each cell's sampled grey against the ink and
    /// paper fitted around it, a cell it could not read at all (covered, under glare, beyond the
    /// image) counting 0. A square whose code was not read has 0.
    double confidence = 0.0;
    /// The marker's pose, when poses were asked for and the corners admit one.
    std::optional<MarkerPose> pose;
};

/// Finds markers in images, one input (a video, a camera, a sequence of images) at a time: it
/// keeps each marker's poses from one image to the next to choose between the two tilts a
/// small square fits, and forgets them at startInput.
class Detector {
  public:
    /// A detector with these options.
    explicit Detector(DetectorOptions options = {});
    ~Detector();
    Detector(Detector&&) noexcept;
    Detector& operator=(Detector&&) noexcept;

    /// The options it was made with.
    const DetectorOptions& options() const;

    /// The markers of one image (BGR, BGRA or grey, 8 bits), in no particular order. An image
    /// too tall for its width to process (over 6.4 times as tall as wide) has none. A trace,
    /// when given, is cleared and gets each stage's time (and pictures, when it asks for them).
    std::vector<Detection> detect(const cv::Mat& image, DetectionTrace* trace = nullptr);

    /// The next image comes from another input: the markers followed so far are forgotten.
    void startInput();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace arv
