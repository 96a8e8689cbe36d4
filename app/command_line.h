#pragma once

#include <string>

#include "media_files.h"

// What the command line asks for, decided before anything is opened, so that it can be
// checked without a camera. Words beyond the video and the picture path are ignored.
struct SourceSettings {
    bool useCamera = true;
    int cameraIndex = 1;
    std::string videoPath;
    // Capture size requested from a video file; a camera is left at its own size.
    double captureWidth = 640.0;
    double captureHeight = 480.0;
    std::string picturePath;
    bool overlayEnabled = false;
};

// argc and argv as the windowing library leaves them after taking out its own options.
SourceSettings parseCommandLine(int argc, char** argv);

// Pictures larger than this are refused before they are decoded: 50 megapixels (150 MB as the
// viewer holds them), more than the photographs of any camera a user pastes.
constexpr double kMaxPicturePixels = 50e6;

// Reads the picture to paste over markers; a missing or unreadable file is reported in one
// line on standard output and leaves the overlay off, and so is one over kMaxPicturePixels
// ("Error: picture too large to paste: PATH is WxH"; PNG and JPEG files are measured from
// their headers before anything is decoded, other formats are left to the image library's
// own bound of 2^30 pixels).
bool loadOverlayPicture(const std::string& path, cv::Mat& picture);

// The source's name in messages: the file's path, or "camera N".
std::string sourceName(const SourceSettings& settings);

// Opens the camera or the file; one that cannot be opened is reported in one line on standard
// output, "Error: can't open video source: NAME", and shows later as reads that fail.
void openVideoSource(const SourceSettings& settings, media::VideoCapture& source);
