#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace arv::detail {

namespace {

namespace fs = std::filesystem;

bool failed(std::string& problem) {
    problem = std::strerror(errno);
    return false;
}

bool writeAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes, optionally flushes to the disk, and closes; the file is closed whatever fails.
bool writeAndClose(int fd, const std::string& bytes, bool sync, std::string& problem) {
    const bool written = writeAll(fd, bytes) && (!sync || ::fsync(fd) == 0);
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written) errno = writeError;
    return (written && closed) || failed(problem);
}

bool isRegularOrAbsent(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

// Beside target, with the process's id so that two programs writing the same file do not
// share one.
std::string partialName(const std::string& target) {
    return target + ".partial-" + std::to_string(::getpid());
}

bool replaceWhole(const std::string& target, const std::string& bytes, std::string& problem) {
    const std::string partial = partialName(target);
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return failed(problem);
    const bool replaced = writeAndClose(fd, bytes, true, problem) &&
                          (::rename(partial.c_str(), target.c_str()) == 0 || failed(problem));
    if (!replaced) ::unlink(partial.c_str());
    return replaced;
}

// A symbolic link stays, and the file it leads to gets the bytes; a link leading nowhere is
// replaced.
std::string followedLink(const std::string& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) return path;
    const fs::path target = fs::canonical(path, error);
    return error ? path : target.string();
}

}  // namespace

bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& problem) {
    if (!isRegularOrAbsent(path)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return fd >= 0 ? writeAndClose(fd, bytes, false, problem) : failed(problem);
    }
    return replaceWhole(followedLink(path), bytes, problem);
}

}  // namespace arv::detail
