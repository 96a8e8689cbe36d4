#include "media_files.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace media {
namespace {

// A plugin's path: FILE in AR_MEDIA_PLUGIN_DIR, relative to the program's folder, which holds
// in the build tree as installed.
std::string pluginPath(const char* file) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (program.parent_path() / AR_MEDIA_PLUGIN_DIR / file).lexically_normal().string();
}

[[noreturn]] void cannotLoad(const char* why) {
    std::fprintf(stderr, "%s: cannot load the image and video library: %s\n",
                 program_invocation_short_name, why);
    std::exit(1);
}

// The plugin FILE's entry function ENTRY, called: what it returns.
template <typename Plugin>
const Plugin& loadPlugin(const char* file, const char* entry) {
    // Kept loaded until the program ends: what it opens may live as long as the program.
    void* library = dlopen(pluginPath(file).c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library) cannotLoad(dlerror());
    const auto function = reinterpret_cast<const Plugin* (*)()>(dlsym(library, entry));
    if (!function) cannotLoad(dlerror());
    return *function();
}

const ImagePlugin& images() {
    static const ImagePlugin& loaded =
        loadPlugin<ImagePlugin>(AR_IMAGE_PLUGIN_FILE, AR_IMAGE_PLUGIN_ENTRY);
    return loaded;
}

const VideoPlugin& video() {
    static const VideoPlugin& loaded =
        loadPlugin<VideoPlugin>(AR_VIDEO_PLUGIN_FILE, AR_VIDEO_PLUGIN_ENTRY);
    return loaded;
}

}  // namespace

bool haveImageReader(const std::string& path) { return images().haveImageReader(path); }

cv::Mat imread(const std::string& path, int flags) { return images().readImage(path, flags); }

bool imwrite(const std::string& path, const cv::Mat& image) {
    return images().writeImage(path, image);
}

bool imencode(const std::string& extension, const cv::Mat& image, std::vector<uchar>& bytes) {
    return images().encodeImage(extension, image, bytes);
}

VideoCapture::VideoCapture(const std::string& path, int api) { open(path, api); }

VideoCapture::VideoCapture(int camera) { open(camera); }

void VideoCapture::open(const std::string& path, int api) {
    reading_.reset();
    reading_ = video().openVideo(path, api);
}

void VideoCapture::open(int camera) {
    reading_.reset();
    reading_ = video().openCamera(camera);
}

void VideoWriter::open(const std::string& path, int api, int fourcc, double fps, cv::Size size) {
    writing_.reset();
    writing_ = video().createVideo(path, api, fourcc, fps, size);
}

}  // namespace media
