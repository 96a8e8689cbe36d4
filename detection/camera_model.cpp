#include "camera_model.h"

#include <cmath>
#include <cstdint>
#include <exception>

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

// OpenCV makes a matrix of the size that a file declares before it counts the values given,
// so a matrix declared larger than any of a camera's (3x3, or 14 distortion coefficients) is
// refused unread.
bool declaresSmallMatrix(const cv::FileNode& node) {
    const cv::FileNode rows = node["rows"], cols = node["cols"];
    if (!node["sizes"].empty() || !rows.isInt() || !cols.isInt()) return false;
    const int r = rows, c = cols;
    return r >= 0 && c >= 0 && int64_t{r} * c <= 14;
}

bool makesACamera(const CameraModel& camera) {
    const cv::Matx33d& K = camera.cameraMatrix;
    const bool finite = cv::checkRange(cv::Mat(K)) && cv::checkRange(camera.distortion);
    return finite && K(0, 0) > 0 && K(1, 1) > 0 && K(2, 2) == 1.0 && K(1, 0) == 0 && K(2, 0) == 0 &&
           K(2, 1) == 0 && camera.imageSize.width > 0 && camera.imageSize.height > 0;
}

}  // namespace

bool readCameraFile(const std::string& path, CameraModel& camera, std::string& problem) {
    cv::FileStorage file;
    try {
        if (!file.open(path, cv::FileStorage::READ)) {
            problem = "cannot read camera file " + path;
            return false;
        }
        const cv::FileNode matrixNode = file["camera_matrix"];
        const cv::FileNode distortionNode = file["distortion_coefficients"];
        cv::Mat matrix, distortion;  // left empty, and so refused below, when too large
        if (declaresSmallMatrix(matrixNode) && declaresSmallMatrix(distortionNode)) {
            matrixNode >> matrix;
            distortionNode >> distortion;
        }
        int width = 0, height = 0;
        file["image_width"] >> width;
        file["image_height"] >> height;
        const bool distortionShape = distortion.rows == 1 || distortion.cols == 1;
        const size_t coefficients = distortion.total();
        if (matrix.size() != cv::Size(3, 3) || !distortionShape ||
            (coefficients != 4 && coefficients != 5 && coefficients != 8 && coefficients != 12 &&
             coefficients != 14)) {
            problem = path + " has no 3x3 camera_matrix and distortion_coefficients";
            return false;
        }
        matrix.convertTo(matrix, CV_64F);
        distortion.reshape(1, 1).convertTo(camera.distortion, CV_64F);
        camera.cameraMatrix = cv::Matx33d(matrix);
        camera.imageSize = {width, height};
    } catch (const std::exception&) {  // OpenCV's parsers throw more than cv::Exception
        problem = path + " is not a camera file";
        return false;
    }
    if (!makesACamera(camera)) {
        problem = path + " holds no usable camera (image size, focal lengths, matrix)";
        return false;
    }
    return true;
}

bool writeCameraFile(const std::string& path, const CameraModel& camera, double rmsError) {
    try {
        cv::FileStorage file(path, cv::FileStorage::WRITE);
        if (!file.isOpened()) return false;
        file << "image_width" << camera.imageSize.width;
        file << "image_height" << camera.imageSize.height;
        file << "camera_matrix" << cv::Mat(camera.cameraMatrix);
        file << "distortion_coefficients" << camera.distortion;
        file << "avg_reprojection_error" << rmsError;
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}
