/*
 * Cuts random backgrounds out of photographs and lists picture files installed under system
 * folders. The two jobs share no state. For the crops, a constructor fixes the list of paths, and
 * each photograph is decoded when a crop first needs it, then kept for later ones. The listing
 * walks each package's folders in sorted order, so an unchanged disk gives the same list each
 * time.
 */
#include "wallpapers.h"

#include <algorithm>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

namespace {

// Chosen by eye: photographs only, none of the illustrations and abstract renders beside them.
constexpr const char* kPhotographs[] = {
    "BytheWater", "ColdRipple",   "ColorfulCups", "DarkestHour", "EveningGlow", "FallenLeaf",
    "Grey",       "OneStandsOut", "Path",         "Kite",        "summer_1am",
};
constexpr const char* kWallpaperDir = "/usr/share/wallpapers";
constexpr const char* kLargestVersion = "contents/images/2560x1600.jpg";

// The packages searched for false markers, and which of their files are pictures.
struct PicturePackage {
    const char* pattern;  // a folder, or a folder of folders when it holds a '*'
    const char* subfolder;
    std::vector<std::string> extensions;
};
const PicturePackage kMarkerFreePackages[] = {
    {"/usr/share/wallpapers/*", "contents/images", {".jpg", ".png"}},
    {"/usr/share/backgrounds/gnome", "", {".webp", ".svg"}},
    {"/usr/share/backgrounds/sway", "", {".png", ".jpg"}},
};

// A crop at least this share of the photograph's width, and never so small that it has to be
// enlarged by more than a third.
constexpr double kMinCropShare = 0.4;
constexpr double kMaxEnlargement = 4.0 / 3.0;

}  // namespace

// Photographs that aren't installed are left out silently, so the list may be shorter than
// kPhotographs, or empty.
Wallpapers::Wallpapers() {
    for (const char* name : kPhotographs) {
        const std::filesystem::path path =
            std::filesystem::path(kWallpaperDir) / name / kLargestVersion;
        if (std::filesystem::exists(path)) paths_.push_back(path.string());
    }
    // One slot per path, at the same index; an empty image marks a photograph not yet decoded.
    photos_.resize(paths_.size());
}

Wallpapers::Wallpapers(std::vector<std::string> paths) : paths_(std::move(paths)) {
    photos_.resize(paths_.size());
}

// Fills the cache from a const method, so a file that can't be decoded throws here, at first use,
// rather than in the constructor.
const cv::Mat& Wallpapers::photo(size_t i) const {
    if (photos_[i].empty()) {
        photos_[i] = cv::imread(paths_[i], cv::IMREAD_COLOR);
        if (photos_[i].empty()) throw std::runtime_error("cannot decode " + paths_[i]);
    }
    return photos_[i];
}

// Needs at least one path. For a 1280x720 crop of a 2560x1600 photograph, widest is 2560 and
// narrowest is max(0.4 * 2560, 1280 / (4/3)) = 1024.
cv::Mat Wallpapers::randomCrop(cv::Size size, cv::RNG& rng) const {
    const cv::Mat& photo = this->photo(rng.uniform(0, static_cast<int>(paths_.size())));
    const double aspect = static_cast<double>(size.height) / size.width;
    const double widest = std::min<double>(photo.cols, photo.rows / aspect);
    // Capping at widest keeps the range valid for a small photograph, which is then enlarged
    // beyond kMaxEnlargement.
    const double narrowest =
        std::min(widest, std::max(kMinCropShare * widest, size.width / kMaxEnlargement));
    const int width = static_cast<int>(rng.uniform(narrowest, widest));
    const int height = std::min(photo.rows, static_cast<int>(width * aspect + 0.5));
    // The upper bound of uniform is exclusive, hence the + 1: a crop as wide as the photograph
    // gets x = 0.
    const cv::Rect crop{rng.uniform(0, photo.cols - width + 1),
                        rng.uniform(0, photo.rows - height + 1), width, height};
    cv::Mat scaled;
    // Area averaging avoids aliasing when shrinking; linear interpolation suits enlarging.
    cv::resize(photo(crop), scaled, size, 0, 0,
               width >= size.width ? cv::INTER_AREA : cv::INTER_LINEAR);
    return scaled;
}

namespace {

std::vector<std::filesystem::path> sortedEntries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code missing;
    // With an error code passed in, a folder that can't be opened yields no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<std::string> packagePictures(const PicturePackage& package) {
    namespace fs = std::filesystem;
    const fs::path pattern(package.pattern);
    std::vector<fs::path> folders = {pattern};
    // The wildcard counts only as the whole last component of the pattern.
    if (pattern.filename() == "*") folders = sortedEntries(pattern.parent_path());
    std::vector<std::string> pictures;
    for (const fs::path& folder : folders) {
        for (const fs::path& file : sortedEntries(folder / package.subfolder)) {
            const std::vector<std::string>& wanted = package.extensions;
            if (std::find(wanted.begin(), wanted.end(), file.extension().string()) == wanted.end())
                continue;
            // Resolving links first means a picture reached through several names is listed once.
            const std::string real = fs::canonical(file).string();
            if (std::find(pictures.begin(), pictures.end(), real) == pictures.end())
                pictures.push_back(real);
        }
    }
    return pictures;
}

}  // namespace

std::vector<std::string> markerFreePictures(int perPackage) {
    std::vector<std::string> all;
    for (const PicturePackage& package : kMarkerFreePackages) {
        std::vector<std::string> pictures = packagePictures(package);
        // A negative perPackage keeps every picture; otherwise the first perPackage of each
        // package stay, and 0 keeps none.
        if (perPackage >= 0 && static_cast<size_t>(perPackage) < pictures.size())
            pictures.resize(perPackage);
        all.insert(all.end(), pictures.begin(), pictures.end());
    }
    return all;
}
