/*
 * Decodes the demo clip once, on first use, and derives the grey frames from that list, so both
 * stay in the same order. A clip that yields no frames ends the process with status 1.
 */
#include "detection_frames.h"

#include <cstdio>
#include <cstdlib>

#include "frame_scaling.h"
#include "support/test_video.h"

using namespace arv::detail;

namespace {

std::vector<cv::Mat> loadFrames() {
    std::vector<cv::Mat> frames = readVideo(builtDemoClip());
    if (frames.empty()) {
        std::fprintf(stderr, "could not read the demo clip %s\n", builtDemoClip().c_str());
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
            // gray is reused on every pass; without the clone, stored frames could share its
            // buffer.
            frames.push_back(gray.clone());
        }
        return frames;
    }();
    return grayFrames;
}
