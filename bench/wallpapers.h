#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

// Real photographs to lay markers over: the photographic desktop wallpapers of the Plasma
// workspace (plasma-workspace-wallpapers). The GNOME backgrounds (gnome-backgrounds) hold only
// renders and drawings, so none of them is used there.
class Wallpapers {
  public:
    // Lists every chosen photograph that is installed; each is decoded when first used.
    Wallpapers();
    // These pictures instead, each decoded when first used.
    explicit Wallpapers(std::vector<std::string> paths);

    // False when none is installed: the harness and benchmarks then have nothing to run on.
    bool empty() const { return paths_.empty(); }
    size_t size() const { return paths_.size(); }
    const cv::Mat& photo(size_t i) const;
    const std::string& path(size_t i) const { return paths_[i]; }

    // A random crop of a random photograph, scaled to size (colour, CV_8UC3).
    cv::Mat randomCrop(cv::Size size, cv::RNG& rng) const;

  private:
    std::vector<std::string> paths_;
    mutable std::vector<cv::Mat> photos_;  // decoded on first use
};

// Pictures to search for false markers: every wallpaper of the Plasma workspace, every GNOME
// background (WebP and SVG) and every sway background that is installed, each file once (many
// are links to others), at most perPackage of each package when it is not negative; in the
// same order every time.
std::vector<std::string> markerFreePictures(int perPackage = -1);
