#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

// Real photographs to lay markers over and to search for false markers: the photographic
// desktop wallpapers of the Plasma workspace (plasma-workspace-wallpapers). The GNOME
// backgrounds (gnome-backgrounds) hold only renders and drawings, so none of them is used.
class Wallpapers {
  public:
    // Lists every chosen photograph that is installed; each is decoded when first used.
    Wallpapers();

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
