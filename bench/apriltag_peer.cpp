#include "apriltag_peer.h"

#include <apriltag/apriltag.h>
#include <apriltag/apriltag_pose.h>
#include <apriltag/tag36h11.h>

#include <cstdlib>
#include <opencv2/imgproc.hpp>

namespace {

constexpr int kTagCellPixels = 64;

// AprilTag puts pixel centres at half-integers (pixel i spans i to i + 1), OpenCV at whole
// numbers, so half a pixel is taken off. Measured: upright tags whose black square's edges lie at
// known sub-pixel positions (40 placements, sides 40 to 120 px) are reported 0.44 px (sharp
// edges) to 0.49 px (blur sigma 1.2) right of and below them; with the half pixel taken off,
// tilted tags of the scene library (sides 60 to 120 px, blur sigma 0 to 1.5, no noise) come
// out within 0.01 px of their true corners on average, 0.05 to 0.07 px away each.
constexpr double kToPixelCentres = -0.5;

// The library's tag frame has x toward the tag's right edge, y toward its bottom edge and z into
// its face, as frontal tags of known pose show: a half turn about x takes it to ours. Its pose
// is that of the black square, whose side is the tag size.
const cv::Matx33d kTagFrameToOurs(1, 0, 0, 0, -1, 0, 0, 0, -1);

SquarePose tagPose(apriltag_detection_t* detection, const cv::Matx33d& camera) {
    // The principal point in the library's pixel coordinates, like the corners it solves from.
    apriltag_detection_info_t info{detection,
                                   1.0,
                                   camera(0, 0),
                                   camera(1, 1),
                                   camera(0, 2) - kToPixelCentres,
                                   camera(1, 2) - kToPixelCentres};
    apriltag_pose_t found;
    estimate_tag_pose(&info, &found);
    SquarePose pose;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) pose.rotation(r, c) = MATD_EL(found.R, r, c);
        pose.translation[r] = MATD_EL(found.t, r, 0);
    }
    pose.rotation = pose.rotation * kTagFrameToOurs;
    // A matd_t is one allocation (its data a flexible array member), and Debian exports no
    // matd_destroy, which is only free().
    std::free(found.R);
    std::free(found.t);
    return pose;
}

}  // namespace

PrintedSquare printedTag36h11(int id) {
    CV_Assert(id >= 0 && id < kTag36h11Count);
    apriltag_family_t* family = tag36h11_create();
    image_u8_t* drawn = apriltag_to_image(family, id);
    const cv::Mat cells(drawn->height, drawn->width, CV_8UC1, drawn->buf, drawn->stride);
    PrintedSquare print;
    cv::resize(cells > 0, print.image, cv::Size(), kTagCellPixels, kTagCellPixels,
               cv::INTER_NEAREST);
    print.inset = static_cast<double>(family->total_width - family->width_at_border) / 2.0 /
                  family->total_width;
    image_u8_destroy(drawn);
    tag36h11_destroy(family);
    return print;
}

AprilTagDetector::AprilTagDetector(float decimate)
    : family_(tag36h11_create()), detector_(apriltag_detector_create()) {
    apriltag_detector_add_family(detector_, family_);
    detector_->nthreads = 1;
    detector_->quad_decimate = decimate;
}

AprilTagDetector::~AprilTagDetector() {
    apriltag_detector_destroy(detector_);
    tag36h11_destroy(family_);
}

std::vector<TagDetection> AprilTagDetector::detect(const cv::Mat& gray,
                                                   const std::optional<cv::Matx33d>& camera) const {
    CV_Assert(gray.type() == CV_8UC1);
    image_u8_t image{gray.cols, gray.rows, static_cast<int32_t>(gray.step), gray.data};
    zarray_t* found = apriltag_detector_detect(detector_, &image);
    std::vector<TagDetection> detections;
    for (int i = 0; i < zarray_size(found); ++i) {
        apriltag_detection_t* d = nullptr;
        zarray_get(found, i, &d);
        TagDetection detection;
        detection.id = d->id;
        // The library goes round counter-clockwise on screen from the tag's bottom-left.
        for (int k = 0; k < 4; ++k) {
            const double* p = d->p[3 - k];
            detection.corners[k] = cv::Point2f(static_cast<float>(p[0] + kToPixelCentres),
                                               static_cast<float>(p[1] + kToPixelCentres));
        }
        if (camera) detection.pose = tagPose(d, *camera);
        detections.push_back(detection);
    }
    apriltag_detections_destroy(found);
    return detections;
}
