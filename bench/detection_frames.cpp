#include "detection_frames.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <opencv2/videoio.hpp>
#include <string>

#include "frame_scaling.h"

namespace {

std::vector<cv::Mat> loadFrames() {
    // Private names: several benchmarks may run at once.
    char directoryPattern[] = "/tmp/arbench-XXXXXX";
    const std::string directory = mkdtemp(directoryPattern);
    const std::string video = directory + "/demo.avi";
    const std::string truth = directory + "/truth.txt";
    const std::string command =
        std::string(DEMO_VIDEO_TOOL) + " --frames 60 " + video + " " + truth + " > /dev/null";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not write %s\n", video.c_str());

    std::vector<cv::Mat> frames;
    cv::VideoCapture capture(video);
    cv::Mat frame;
    while (capture.read(frame)) frames.push_back(frame.clone());
    std::remove(video.c_str());
    std::remove(truth.c_str());
    std::remove(directory.c_str());
    if (frames.empty()) {
        std::fprintf(stderr, "no frames in %s\n", video.c_str());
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
