#include "detection_frames.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame_scaling.h"
#include "support/test_video.h"

namespace {

std::vector<cv::Mat> loadFrames() {
    const TempDir directory;  // private: several benchmarks may run at once
    const std::string video = directory.file("demo.avi");
    std::vector<cv::Mat> frames;
    if (writeDemoClip(60, video, directory.file("truth.txt"))) frames = readVideo(video);
    if (frames.empty()) {
        std::fprintf(stderr, "could not write or read the demo clip %s\n", video.c_str());
        std::exit(1);
    }
    return frames;
}

}  // namespace

const std::vector<cv::Mat>& demoFrames() {
    static const std::vector<cv::Mat> frames = loadFrames();
    return frames;
}

const std::vector<cv::Mat>& demoGrayFrames() {
    static const std::vector<cv::Mat> grayFrames = [] {
        std::vector<cv::Mat> frames;
        cv::Mat resized, gray;
        for (const cv::Mat& frame : demoFrames()) {
            scaleFrame(frame, resized);
            toGray(resized, gray);
            frames.push_back(gray.clone());
        }
        return frames;
    }();
    return grayFrames;
}
