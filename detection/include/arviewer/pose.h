#pragma once

/// @file
/// Where a marker is: arv::MarkerPose.

#include <opencv2/core.hpp>

namespace arv {

/// Where a marker is: the rotation and translation that carry points of the marker's frame
/// into the camera's, and how far its corners then reproject from the detected ones.
///
/// The camera frame is OpenCV's: x to the right of the image, y down, z forward along the view.
/// The marker frame has its origin at the centre of the black square, x toward the printed
/// right edge, y toward the printed top edge and z out of the printed face, toward whoever reads
/// it. Lengths are in the unit of the black square's side (DetectorOptions::markerSide).
struct MarkerPose {
    /// The rotation, as a Rodrigues vector (cv::Rodrigues turns it into a matrix).
    cv::Vec3d rvec;
    /// The translation: the marker's centre in the camera frame.
    cv::Vec3d tvec;
    /// The RMS distance, in pixels, of the reprojected corners from the detected ones.
    double error = 0.0;
};

}  // namespace arv
