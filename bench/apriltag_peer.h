#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "marker_image.h"
#include "printed_square.h"
#include "square_view.h"

// AprilTag 3 as Debian ships it: the reference detector that the quality harness and the
// benchmarks set beside ours. Only the benchmarks link it.

struct apriltag_family;
struct apriltag_detector;

// Number of tag36h11 tags (ids 0 to 586).
constexpr int kTag36h11Count = 587;

// A tag36h11 tag as the library draws it: 10 by 10 cells, a ring of white around the 8 by
// 8-cell black-bordered square.
PrintedSquare printedTag36h11(int id);

struct TagDetection {
    int id = -1;
    // Outer corners of the black square, from the tag's top-left clockwise, in pixels of the
    // image searched with pixel centres at whole numbers.
    MarkerQuad corners;
    // When a camera is given: the tag's pose by the library's own estimate (estimate_tag_pose,
    // the better of its two solutions), in the frame of our markers (SquarePose's: x toward the
    // printed right edge, y toward the printed top edge, z out of the face), the black square's
    // side the unit.
    std::optional<SquarePose> pose;
};

// tag36h11 with up to 2 bits corrected (the library's default), one thread, no decimation
// unless asked (quad_decimate: the quads are searched in an image shrunk by that factor, the
// library's own speed setting), every other setting at its default.
class AprilTagDetector {
  public:
    explicit AprilTagDetector(float decimate = 1.0f);
    ~AprilTagDetector();
    AprilTagDetector(const AprilTagDetector&) = delete;
    AprilTagDetector& operator=(const AprilTagDetector&) = delete;

    // camera: OpenCV's pinhole matrix for gray (pixel centres at whole numbers), no distortion.
    std::vector<TagDetection> detect(const cv::Mat& gray,
                                     const std::optional<cv::Matx33d>& camera = {}) const;

  private:
    apriltag_family* family_;
    apriltag_detector* detector_;
};
