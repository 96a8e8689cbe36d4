#pragma once

/// @file
/// The marker detector: arv::Detector finds the markers of an image with the options of
/// arv::DetectorOptions and returns one arv::Detection each.

#include <arviewer/camera.h>
#include <arviewer/detection.h>
#include <arviewer/trace.h>

#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace arv {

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

/// Finds markers in images, one input (a video, a camera, a sequence of images) at a time: it
/// keeps each marker's poses from one image to the next to choose between the two tilts a
/// small square fits, and forgets them at startInput.
class Detector {
  public:
    /// A detector with these options.
    explicit Detector(DetectorOptions options = {});
    /// Frees what it keeps between images.
    ~Detector();
    /// Takes over another detector's options and the markers it follows.
    Detector(Detector&&) noexcept;
    /// Takes over another detector's options and the markers it follows.
    Detector& operator=(Detector&&) noexcept;

    /// The options it was made with.
    const DetectorOptions& options() const;

    /// The markers of one image (BGR, BGRA or grey, 8 bits), in no particular order. An image
    /// too tall for its width to process (over 6.4 times as tall as wide) has none. A trace,
    /// when given, is cleared and gets each stage's time (and pictures, when it asks for them).
    std::vector<Detection> detect(const cv::Mat& image, DetectionTrace* trace = nullptr);

    /// The next image comes from another input: the markers followed so far are forgotten.
    void startInput();

    /// The last image detect() was given, as it searched it at its processing width: scaled to
    /// 640 pixels wide (its height in proportion, rounded), flipped left to right with mirror.
    /// The contour mode's whole-pixel corners are whole pixels of it; a program that draws on
    /// it maps the corners there (pixel centres at whole numbers, as cv::resize maps them).
    /// Empty before the first image and after one too tall to process.
    /// The robust mode searches an image wider than 640 pixels at its own resolution and needs
    /// no scaled copy: it is made on the first call after detect() (a millisecond at 1920 x
    /// 1080), from the image detect() was given, which the detector refers to until its next
    /// image without copying it; so call this before changing that image's pixels. A program
    /// that never calls it never pays for it.
    const cv::Mat& scaledImage() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace arv
