#include "camera_model.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

#include "camera_file_fields.h"
#include "camera_from_fields.h"
#include "gzip_text.h"
#include "whole_file.h"

namespace arv {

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

std::string detail::aspectRatioMismatch(const CameraModel& camera, cv::Size imageSize) {
    const cv::Size& own = camera.imageSize;
    // Resizing rounds each side of the smaller image by at most half a pixel, which moves
    // width * otherHeight - height * otherWidth by at most half the larger one's width + height.
    const double skew = std::abs(static_cast<double>(own.width) * imageSize.height -
                                 static_cast<double>(own.height) * imageSize.width);
    const double rounding =
        0.5 * std::max(own.width + own.height, imageSize.width + imageSize.height);
    if (skew <= rounding) return "";
    std::ostringstream text;
    text << std::setprecision(3) << "the camera is for " << own.width << "x" << own.height
         << " images and these are " << imageSize.width << "x" << imageSize.height
         << ", of another aspect ratio (" << own.aspectRatio() << " against "
         << imageSize.aspectRatio() << "): scaled to them unevenly ("
         << imageSize.width / static_cast<double>(own.width) << " across, "
         << imageSize.height / static_cast<double>(own.height) << " down), it skews the poses";
    return text.str();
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

// Reads the file in steps, so that a small one takes little memory, and no further than a step
// past what a camera file may hold, which is enough to refuse it.
bool readSmallFile(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    constexpr size_t kStep = 64 * 1024;  // a camera without per-view data in one step
    std::vector<char> step(kStep);
    while (file && bytes.size() <= detail::kMaxCameraFileBytes) {
        file.read(step.data(), static_cast<std::streamsize>(step.size()));
        bytes.append(step.data(), static_cast<size_t>(file.gcount()));
    }
    return !file.bad();
}

// The parsers' messages, on one line and short, whatever bytes the file held.
std::string oneLine(std::string message) {
    constexpr size_t kLongest = 200;
    if (message.size() > kLongest) message = message.substr(0, kLongest) + "...";
    for (char& c : message) {
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) c = ' ';
    }
    return message;
}

// cv::FileStorage compresses a NAME.gz file, and so do we.
bool namesGzipFile(const std::string& path) {
    const std::string ending = ".gz";
    return path.size() > ending.size() &&
           path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

bool readCameraFile(const std::string& path, CameraModel& camera, std::string& problem) {
    std::string bytes;
    if (!readSmallFile(path, bytes)) {
        problem = "cannot read camera file " + path;
        return false;
    }
    try {
        camera = detail::cameraFromFields(
            detail::parseCameraFile(detail::cameraFileText(std::move(bytes))));
        return true;
    } catch (const std::exception& refusal) {
        problem = "camera file " + path + ": " + oneLine(refusal.what());
        return false;
    }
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
        if (namesGzipFile(path)) bytes = detail::gzip(bytes);
    } catch (const cv::Exception& error) {
        if (problem != nullptr) *problem = error.err;
        return false;
    } catch (const std::runtime_error& error) {
        if (problem != nullptr) *problem = error.what();
        return false;
    }
    std::string reason;
    const bool written = detail::writeWholeFile(path, bytes, reason);
    if (!written && problem != nullptr) *problem = reason;
    return written;
}

}  // namespace arv
