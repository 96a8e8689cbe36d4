/*
 * Makes the marker-free footage if its directory has no completion mark, then passes frames to a
 * callback: random still crops of the directory's pictures first, then the decoded videos. One
 * generator with a fixed seed draws the crops and the file lists are sorted, so the same directory
 * gives the same sequence. The script runs before the directory is listed, because listing a
 * missing directory throws.
 */
#include "negative_footage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <opencv2/videoio.hpp>
#include <vector>

#include "wallpapers.h"

namespace {

constexpr uint64_t kStillsSeed = 77;
constexpr const char* kCompleteMark = "complete";

// A quote inside the text closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool makeFootage(const FootagePlan& plan) {
    namespace fs = std::filesystem;
    // A directory with the mark is used as it stands; perPackage and videoFrames are not looked at
    // then.
    if (fs::exists(fs::path(plan.videoDir) / kCompleteMark)) return true;
    std::string command = "bash " + quoted(plan.videoScript) + " " + quoted(plan.videoDir) + " " +
                          std::to_string(plan.videoFrames);
    for (const std::string& picture : markerFreePictures(plan.perPackage))
        command += " " + quoted(picture);
    return std::system(command.c_str()) == 0;
}

// The footage directory's files with one of the extensions, sorted.
std::vector<std::string> footageFiles(const FootagePlan& plan,
                                      const std::vector<std::string>& extensions) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(plan.videoDir)) {
        const std::string extension = entry.path().extension().string();
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            files.push_back(entry.path().string());
    }
    // Directory iteration has no fixed order, and both the crops drawn and the order of the videos
    // depend on it.
    std::sort(files.begin(), files.end());
    return files;
}

long forEachVideoFrame(const std::string& path, const std::function<void(const cv::Mat&)>& use) {
    cv::VideoCapture video(path);
    cv::Mat frame;
    long read = 0;
    // The same Mat is read into each time, so a callback that keeps a frame has to clone it.
    while (video.read(frame)) {
        use(frame);
        ++read;
    }
    if (read == 0) std::fprintf(stderr, "could not read %s\n", path.c_str());
    return read;
}

}  // namespace

long forEachMarkerFreeFrame(const FootagePlan& plan,
                            const std::function<void(const cv::Mat&)>& use) {
    if (!makeFootage(plan)) {
        std::fprintf(stderr, "could not make the marker-free footage; going on without it\n");
        return 0;
    }
    long frames = 0;
    const Wallpapers pictures(footageFiles(plan, {".jpg"}));
    if (pictures.empty()) return 0;
    cv::RNG rng(kStillsSeed);
    for (int i = 0; i < plan.stills640 + plan.stills720; ++i, ++frames)
        use(pictures.randomCrop(i < plan.stills640 ? cv::Size(640, 360) : cv::Size(1280, 720),
                                rng));
    std::vector<std::string> videos = footageFiles(plan, {".mp4", ".avi"});
    // A negative count keeps every video; the size check stops resize from appending empty paths.
    if (plan.videos >= 0 && static_cast<size_t>(plan.videos) < videos.size())
        videos.resize(plan.videos);
    for (const std::string& path : videos) frames += forEachVideoFrame(path, use);
    return frames;
}
