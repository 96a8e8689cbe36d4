#include "media_files.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace media {
namespace {

// The plugin's path: AR_MEDIA_PLUGIN_PATH, relative to the program's folder, which holds in
// the build tree as installed.
std::string pluginPath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (program.parent_path() / AR_MEDIA_PLUGIN_PATH).lexically_normal().string();
}

[[noreturn]] void cannotLoad(const char* why) {
    std::fprintf(stderr, "%s: cannot load the image and video library: %s\n",
                 program_invocation_short_name, why);
    std::exit(1);
}

const MediaPlugin& loadPlugin() {
    // Kept loaded until the program ends: what it opens may live as long as the program.
    void* library = dlopen(pluginPath().c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library) cannotLoad(dlerror());
    const auto entry =
        reinterpret_cast<const MediaPlugin* (*)()>(dlsym(library, AR_MEDIA_PLUGIN_ENTRY));
    if (!entry) cannotLoad(dlerror());
    return *entry();
}

const MediaPlugin& plugin() {
    static const MediaPlugin& loaded = loadPlugin();
    return loaded;
}

}  // namespace

bool haveImageReader(const std::string& path) { return plugin().haveImageReader(path); }

cv::Mat imread(const std::string& path, int flags) { return plugin().readImage(path, flags); }

bool imwrite(const std::string& path, const cv::Mat& image) {
    return plugin().writeImage(path, image);
}

bool imencode(const std::string& extension, const cv::Mat& image, std::vector<uchar>& bytes) {
    return plugin().encodeImage(extension, image, bytes);
}

VideoCapture::VideoCapture(const std::string& path, int api) { open(path, api); }

VideoCapture::VideoCapture(int camera) { open(camera); }

void VideoCapture::open(const std::string& path, int api) {
    reading_.reset();
    reading_ = plugin().openVideo(path, api);
}

void VideoCapture::open(int camera) {
    reading_.reset();
    reading_ = plugin().openCamera(camera);
}

void VideoWriter::open(const std::string& path, int api, int fourcc, double fps, cv::Size size) {
    writing_.reset();
    writing_ = plugin().createVideo(path, api, fourcc, fps, size);
}

}  // namespace media
