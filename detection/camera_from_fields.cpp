/*
 * Builds a CameraModel from parsed fields, or throws at the first thing that does not fit. Each
 * matrix goes through the same steps, presence, then shape, then number of values, before its
 * numbers are copied out. Checks on the numbers themselves wait until the whole camera is
 * assembled.
 */
#include "camera_from_fields.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace arv::detail {

namespace {

[[noreturn]] void refuse(const std::string& why) { throw std::runtime_error(why); }

const StoredMatrix& present(const std::optional<StoredMatrix>& matrix, const std::string& name) {
    if (!matrix) refuse("no " + name);
    return *matrix;
}

std::string shape(const StoredMatrix& matrix) {
    if (matrix.rows < 0 || matrix.cols < 0) return "it has no rows and cols";
    return "it is " + std::to_string(matrix.rows) + "x" + std::to_string(matrix.cols);
}

// The matrix's values, once its shape is known to hold `values` of them.
std::vector<double> values(const StoredMatrix& matrix, const std::string& name, long long values) {
    // The stored data stop at kMaxStoredValues while count goes on, so a matching count also shows
    // that nothing was cut off: callers ask for 9 or at most 14.
    if (matrix.count != values)
        refuse(name + " holds " + std::to_string(matrix.count) + " values rather than " +
               std::to_string(values));
    return matrix.data;
}

cv::Matx33d cameraMatrix(const CameraFileFields& fields) {
    const std::string name = "camera_matrix";
    const StoredMatrix& matrix = present(fields.cameraMatrix, name);
    if (matrix.rows != 3 || matrix.cols != 3) refuse(name + " is not 3x3 (" + shape(matrix) + ")");
    return cv::Matx33d(values(matrix, name, 9).data());
}

cv::Mat distortion(const CameraFileFields& fields) {
    const std::string name = "distortion_coefficients";
    const StoredMatrix& matrix = present(fields.distortion, name);
    const bool line =
        (matrix.rows == 1 && matrix.cols >= 0) || (matrix.cols == 1 && matrix.rows >= 0);
    // One factor is 1 here, so the product cannot overflow. A 5x1 column gives 5; a 2x7 matrix
    // gives 0 and is refused although it has 14 places.
    const long long n = line ? matrix.rows * matrix.cols : 0;
    if (n != 4 && n != 5 && n != 8 && n != 12 && n != 14)
        refuse(name + " is not 4, 5, 8, 12 or 14 in a row or column (" + shape(matrix) + ")");
    // The vector is a temporary, so `true` makes the Mat copy it; the reshape turns a column into
    // a single row.
    return cv::Mat(values(matrix, name, n), true).reshape(1, 1);
}

cv::Size imageSize(const CameraFileFields& fields) {
    if (!fields.imageWidth || !fields.imageHeight) refuse("no image_width and image_height");
    const long long width = *fields.imageWidth, height = *fields.imageHeight;
    const long long most = std::numeric_limits<int>::max();
    if (width <= 0 || height <= 0 || width > most || height > most)
        refuse("no image size: image_width and image_height are " + std::to_string(width) + "x" +
               std::to_string(height));
    return {static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

CameraModel cameraFromFields(const CameraFileFields& fields) {
    CameraModel camera;
    camera.cameraMatrix = cameraMatrix(fields);
    camera.distortion = distortion(fields);
    camera.imageSize = imageSize(fields);
    const cv::Matx33d& K = camera.cameraMatrix;
    // This has to come before the focal length test: NaN <= 0 is false, so a NaN focal length
    // would pass there.
    if (!cv::checkRange(cv::Mat(K)) || !cv::checkRange(camera.distortion))
        refuse("camera_matrix or distortion_coefficients hold values that are not finite");
    if (K(2, 2) != 1.0 || K(1, 0) != 0 || K(2, 0) != 0 || K(2, 1) != 0)
        refuse("camera_matrix is no pinhole camera's (0 below the diagonal, 1 in the corner)");
    if (K(0, 0) <= 0 || K(1, 1) <= 0)
        refuse("camera_matrix has focal lengths that are not positive");
    return camera;
}

}  // namespace arv::detail
