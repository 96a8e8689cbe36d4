#include "camera_model.h"

#include <exception>
#include <fstream>
#include <limits>

#include "camera_file_fields.h"
#include "whole_file.h"

CameraModel scaledCamera(const CameraModel& camera, cv::Size imageSize) {
    const double sx = static_cast<double>(imageSize.width) / camera.imageSize.width;
    const double sy = static_cast<double>(imageSize.height) / camera.imageSize.height;
    CameraModel scaled = camera;
    const cv::Matx33d& K = camera.cameraMatrix;
    scaled.cameraMatrix = {K(0, 0) * sx, K(0, 1) * sx, (K(0, 2) + 0.5) * sx - 0.5,
                           0.0,          K(1, 1) * sy, (K(1, 2) + 0.5) * sy - 0.5,
                           0.0,          0.0,          1.0};
    scaled.imageSize = imageSize;
    return scaled;
}

CameraModel guessedCamera(cv::Size imageSize) {
    CameraModel camera;
    const double focal = imageSize.width;
    camera.cameraMatrix = {focal, 0.0,   (imageSize.width - 1) / 2.0,
                           0.0,   focal, (imageSize.height - 1) / 2.0,
                           0.0,   0.0,   1.0};
    camera.imageSize = imageSize;
    return camera;
}

namespace {

// Reads no more than one byte past what a camera file may hold, which is enough to refuse it.
bool readSmallFile(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    text.resize(kMaxCameraFileBytes + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    return !file.bad();
}

bool isDistortionVector(const StoredMatrix& matrix) {
    const size_t n = matrix.data.size();
    const bool shape = (matrix.rows == 1 || matrix.cols == 1) &&
                       matrix.rows * matrix.cols == static_cast<long long>(n);
    return shape && (n == 4 || n == 5 || n == 8 || n == 12 || n == 14);
}

bool fitsAnInt(const std::optional<long long>& value) {
    return value && *value >= 0 && *value <= std::numeric_limits<int>::max();
}

bool makesACamera(const CameraModel& camera) {
    const cv::Matx33d& K = camera.cameraMatrix;
    const bool finite = cv::checkRange(cv::Mat(K)) && cv::checkRange(camera.distortion);
    return finite && K(0, 0) > 0 && K(1, 1) > 0 && K(2, 2) == 1.0 && K(1, 0) == 0 && K(2, 0) == 0 &&
           K(2, 1) == 0 && camera.imageSize.width > 0 && camera.imageSize.height > 0;
}

}  // namespace

bool readCameraFile(const std::string& path, CameraModel& camera, std::string& problem) {
    std::string text;
    if (!readSmallFile(path, text)) {
        problem = "cannot read camera file " + path;
        return false;
    }
    CameraFileFields fields;
    try {
        fields = parseCameraFile(text);
    } catch (const std::exception&) {
        problem = path + " is not a camera file";
        return false;
    }
    const bool matrix = fields.cameraMatrix && fields.cameraMatrix->rows == 3 &&
                        fields.cameraMatrix->cols == 3 && fields.cameraMatrix->data.size() == 9;
    if (!matrix || !fields.distortion || !isDistortionVector(*fields.distortion)) {
        problem = path + " has no 3x3 camera_matrix and distortion_coefficients";
        return false;
    }
    camera.cameraMatrix = cv::Matx33d(fields.cameraMatrix->data.data());
    camera.distortion = cv::Mat(fields.distortion->data, true).reshape(1, 1);
    camera.imageSize = {0, 0};
    if (fitsAnInt(fields.imageWidth) && fitsAnInt(fields.imageHeight))
        camera.imageSize = {static_cast<int>(*fields.imageWidth),
                            static_cast<int>(*fields.imageHeight)};
    if (!makesACamera(camera)) {
        problem = path + " holds no usable camera (image size, focal lengths, matrix)";
        return false;
    }
    return true;
}

bool writeCameraFile(const std::string& path, const CameraModel& camera, double rmsError,
                     std::string* problem) {
    std::string bytes;
    try {
        // Written out whole, so that a file cut short by a full disk is never taken for one.
        cv::FileStorage file(path, cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
        file << "image_width" << camera.imageSize.width;
        file << "image_height" << camera.imageSize.height;
        file << "camera_matrix" << cv::Mat(camera.cameraMatrix);
        file << "distortion_coefficients" << camera.distortion;
        file << "avg_reprojection_error" << rmsError;
        bytes = file.releaseAndGetString();
    } catch (const cv::Exception& error) {
        if (problem != nullptr) *problem = error.err;
        return false;
    }
    std::string reason;
    const bool written = writeWholeFile(path, bytes, reason);
    if (!written && problem != nullptr) *problem = reason;
    return written;
}
