#include "negative_footage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <opencv2/videoio.hpp>
#include <vector>

namespace {

constexpr uint64_t kStillsSeed = 77;
constexpr const char* kCompleteMark = "complete";

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> footageVideos(const Wallpapers& wallpapers, const FootagePlan& plan) {
    namespace fs = std::filesystem;
    if (!fs::exists(fs::path(plan.videoDir) / kCompleteMark)) {
        std::string command = "bash " + quoted(plan.videoScript) + " " + quoted(plan.videoDir);
        const size_t photos =
            plan.photos < 0 ? wallpapers.size() : std::min<size_t>(plan.photos, wallpapers.size());
        for (size_t i = 0; i < photos; ++i) command += " " + quoted(wallpapers.path(i));
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "could not make the footage videos; going on without them\n");
            return {};
        }
    }
    std::vector<std::string> videos;
    for (const fs::directory_entry& entry : fs::directory_iterator(plan.videoDir)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".mp4" || extension == ".avi") videos.push_back(entry.path().string());
    }
    std::sort(videos.begin(), videos.end());
    if (plan.videos >= 0 && static_cast<size_t>(plan.videos) < videos.size())
        videos.resize(plan.videos);
    return videos;
}

}  // namespace

long forEachMarkerFreeFrame(const Wallpapers& wallpapers, const FootagePlan& plan,
                            const std::function<void(const cv::Mat&)>& use) {
    long frames = 0;
    cv::RNG rng(kStillsSeed);
    for (int i = 0; i < plan.stills640 + plan.stills720; ++i, ++frames)
        use(wallpapers.randomCrop(i < plan.stills640 ? cv::Size(640, 360) : cv::Size(1280, 720),
                                  rng));
    for (const std::string& path : footageVideos(wallpapers, plan)) {
        cv::VideoCapture video(path);
        cv::Mat frame;
        long read = 0;
        while ((plan.videoFrames < 0 || read < plan.videoFrames) && video.read(frame)) {
            use(frame);
            ++read;
        }
        if (read == 0) std::fprintf(stderr, "could not read %s\n", path.c_str());
        frames += read;
    }
    return frames;
}
