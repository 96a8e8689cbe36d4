/*
 * Turns the program's arguments into settings and opens what they name. Parsing touches no device
 * or file; openVideoSource and loadOverlayPicture do that later, and report a failure on standard
 * output instead of throwing.
 */
#include "command_line.h"

#include <cstdio>
#include <optional>

#include "picture_size.h"

SourceSettings parseCommandLine(int argc, char** argv) {
    SourceSettings settings;
    if (argc < 2) return settings;
    // A first argument replaces the camera; without one the defaults stay, camera included.
    settings.useCamera = false;
    settings.videoPath = argv[1];
    if (argc >= 3) {
        settings.picturePath = argv[2];
        settings.overlayEnabled = true;
    }
    return settings;
}

void openVideoSource(const SourceSettings& settings, media::VideoCapture& source) {
    if (settings.useCamera) {
        source.open(settings.cameraIndex);
    } else {
        // The size is requested after opening because the properties apply to an open capture.
        source.open(settings.videoPath);
        source.set(cv::CAP_PROP_FRAME_WIDTH, settings.captureWidth);
        source.set(cv::CAP_PROP_FRAME_HEIGHT, settings.captureHeight);
    }
    if (!source.isOpened())
        std::printf("Error: can't open video source: %s\n", sourceName(settings).c_str());
}

std::string sourceName(const SourceSettings& settings) {
    return settings.useCamera ? "camera " + std::to_string(settings.cameraIndex)
                              : settings.videoPath;
}

bool loadOverlayPicture(const std::string& path, cv::Mat& picture) {
    const std::optional<cv::Size2d> size = pictureSizeFromHeader(path);
    // 10000x6000 is 60 million pixels and is refused here; 8000x6000 is 48 million and goes on. A
    // header that gives no size also goes on to the decoder.
    if (size && size->area() > kMaxPicturePixels) {
        std::printf("Error: picture too large to paste: %s is %.0fx%.0f\n", path.c_str(),
                    size->width, size->height);
        return false;
    }
    picture = media::imread(path, cv::IMREAD_COLOR);
    if (!picture.empty()) return true;
    std::printf("Error: can't read picture: %s\n", path.c_str());
    return false;
}
