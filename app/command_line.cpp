#include "command_line.h"

SourceSettings parseCommandLine(int argc, char** argv) {
    SourceSettings settings;
    if (argc < 2) return settings;
    settings.useCamera = false;
    settings.videoPath = argv[1];
    settings.setCaptureSize = true;
    if (argc >= 3) {
        settings.picturePath = argv[2];
        settings.overlayEnabled = true;
    }
    return settings;
}

void openVideoSource(const SourceSettings& settings, cv::VideoCapture& source) {
    if (settings.useCamera) {
        source.open(settings.cameraIndex);
        return;
    }
    source.open(settings.videoPath);
    if (settings.setCaptureSize) {
        source.set(cv::CAP_PROP_FRAME_WIDTH, settings.captureWidth);
        source.set(cv::CAP_PROP_FRAME_HEIGHT, settings.captureHeight);
    }
}
