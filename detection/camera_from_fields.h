#pragma once

#include "camera_file_fields.h"
#include "camera_model.h"

namespace arv::detail {

// The camera a camera file's fields make: a 3x3 pinhole camera_matrix (positive focal lengths,
// last row 0 0 1), distortion_coefficients of one of OpenCV's models (4, 5, 8, 12 or 14 in a row
// or a column), all finite, and a positive image size that fits an int. Throws
// std::runtime_error saying what is wrong otherwise.
CameraModel cameraFromFields(const CameraFileFields& fields);

}  // namespace arv::detail
