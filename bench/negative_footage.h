#pragma once

#include <functional>
#include <opencv2/core.hpp>
#include <string>

#include "wallpapers.h"

// Real footage without a single marker, for counting false ids: still crops of the photographs
// at 640x360 and at 1280x720, then short pan and zoom videos made from them with ffmpeg
// (H.264 and Motion JPEG, by make_footage.sh into a cache directory, made the first time they
// are missing) and decoded with OpenCV.
struct FootagePlan {
    int stills640 = 400;
    int stills720 = 200;
    int videos = -1;       // every video made; fewer for a quick run
    int photos = -1;       // videos made from every photograph; fewer for a smoke run
    int videoFrames = -1;  // every frame of each video; fewer for a smoke run
    std::string videoDir;
    std::string videoScript;
};

// Calls use on every frame of the footage, in the same order every time; returns the number of
// frames. Videos that cannot be made or read are left out, with a line on standard error.
long forEachMarkerFreeFrame(const Wallpapers& wallpapers, const FootagePlan& plan,
                            const std::function<void(const cv::Mat&)>& use);
