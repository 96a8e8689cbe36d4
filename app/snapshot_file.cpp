/*
 * Claims a free snapshot name by creating an empty file, then encodes the picture over it.
 */
#include "snapshot_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>

std::string claimSnapshotFile(const std::string& dir, std::string& error) {
    for (long n = 1;; ++n) {
        const std::filesystem::path path =
            (std::filesystem::path(dir) / ("arviewer-snapshot-" + std::to_string(n) + ".png"))
                .lexically_normal();
        // O_EXCL makes the check and the creation one step: with 1 and 2 taken, both opens fail
        // with EEXIST and 3 is claimed.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path.string();
        }
        // Only a taken name is worth another number; a missing directory would fail for each n and
        // loop on.
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return {};
        }
    }
}

std::string saveSnapshot(const cv::Mat& picture, const std::string& dir) {
    std::string error;
    const std::string path = claimSnapshotFile(dir, error);
    if (path.empty()) return "Error: can't save a snapshot in " + dir + ": " + error;
    // A failed encode either throws, which fills error, or returns false and leaves it empty.
    bool written = false;
    try {
        written = cv::imwrite(path, picture);
    } catch (const cv::Exception& e) {
        error = e.what();
    }
    if (written) return "Saved " + path;
    std::filesystem::remove(path);
    return "Error: can't save a snapshot in " + dir + ": " +
           (error.empty() ? "the PNG encoder failed" : error);
}
