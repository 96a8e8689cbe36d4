#pragma once

#include <functional>
#include <opencv2/core.hpp>
#include <string>

// Real footage without a single marker, for counting false ids, from the pictures of
// markerFreePictures (three wallpaper packages): still crops at 640x360 and at 1280x720, then
// short pan and zoom videos made from them with ffmpeg (H.264 and Motion JPEG, 1280x720), decoded
// with OpenCV. make_footage.sh makes the pictures' working copies (SVG rasterised) and the videos
// into a cache directory the first time they are missing.
struct FootagePlan {
    int stills640 = 400;
    int stills720 = 200;
    int perPackage = -1;   // pictures of each package; fewer for a smoke run
    int videos = -1;       // every video made; fewer for a quick run
    int videoFrames = 20;  // frames of each video
    std::string videoDir;
    std::string videoScript;
};

// Calls use on every frame of the footage, in the same order every time; returns the number of
// frames. Videos that cannot be read are left out, with a line on standard error; without
// ffmpeg (or rsvg-convert) there is no footage at all.
long forEachMarkerFreeFrame(const FootagePlan& plan,
                            const std::function<void(const cv::Mat&)>& use);
