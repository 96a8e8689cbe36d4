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

// A crop at least this share of the photograph's width, and never so small that it has to be
// enlarged by more than a third.
constexpr double kMinCropShare = 0.4;
constexpr double kMaxEnlargement = 4.0 / 3.0;

}  // namespace

Wallpapers::Wallpapers() {
    for (const char* name : kPhotographs) {
        const std::filesystem::path path =
            std::filesystem::path(kWallpaperDir) / name / kLargestVersion;
        if (std::filesystem::exists(path)) paths_.push_back(path.string());
    }
    photos_.resize(paths_.size());
}

const cv::Mat& Wallpapers::photo(size_t i) const {
    if (photos_[i].empty()) {
        photos_[i] = cv::imread(paths_[i], cv::IMREAD_COLOR);
        if (photos_[i].empty()) throw std::runtime_error("cannot decode " + paths_[i]);
    }
    return photos_[i];
}

cv::Mat Wallpapers::randomCrop(cv::Size size, cv::RNG& rng) const {
    const cv::Mat& photo = this->photo(rng.uniform(0, static_cast<int>(paths_.size())));
    const double aspect = static_cast<double>(size.height) / size.width;
    const double widest = std::min<double>(photo.cols, photo.rows / aspect);
    const double narrowest =
        std::min(widest, std::max(kMinCropShare * widest, size.width / kMaxEnlargement));
    const int width = static_cast<int>(rng.uniform(narrowest, widest));
    const int height = std::min(photo.rows, static_cast<int>(width * aspect + 0.5));
    const cv::Rect crop{rng.uniform(0, photo.cols - width + 1),
                        rng.uniform(0, photo.rows - height + 1), width, height};
    cv::Mat scaled;
    cv::resize(photo(crop), scaled, size, 0, 0,
               width >= size.width ? cv::INTER_AREA : cv::INTER_LINEAR);
    return scaled;
}
