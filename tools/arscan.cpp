// arscan: runs the viewer's per-frame detection over a video, a camera or image files and
// prints one JSON object per frame on standard output.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "frame_detection.h"

namespace {

const char kUsage[] =
    "Usage: arscan [--all] INPUT...\n"
    "Finds markers in every frame of INPUT and prints one JSON object per frame:\n"
    "  {\"frame\":0,\"markers\":[{\"id\":433,\"center\":[320,180],"
    "\"corners\":[[300,160],[340,160],[340,200],[300,200]]}]}\n"
    "Frames are scaled to 640 pixels wide first; coordinates are integer pixels of that frame,\n"
    "corners clockwise. INPUT is a video file, a camera index (a number) or one or more image\n"
    "files; frames are numbered from 0 across all inputs.\n"
    "  --all   also list squares whose code was not read, with \"id\":-1\n"
    "  --help  show this text\n";

struct Options {
    bool all = false;
    std::vector<std::string> inputs;
};

bool isCameraIndex(const std::string& input) {
    return !input.empty() && input.size() < 4 &&
           std::all_of(input.begin(), input.end(), [](unsigned char c) { return std::isdigit(c); });
}

void printPoint(const cv::Point& p) { std::printf("[%d,%d]", p.x, p.y); }

void printFrame(int frameNumber, const std::vector<Marker>& markers, bool all) {
    std::printf("{\"frame\":%d,\"markers\":[", frameNumber);
    bool first = true;
    for (const Marker& marker : markers) {
        if (marker.id == -1 && !all) continue;
        std::printf("%s{\"id\":%d,\"center\":", first ? "" : ",", marker.id);
        printPoint(marker.center);
        std::printf(",\"corners\":[");
        for (size_t k = 0; k < marker.corners.size(); ++k) {
            if (k) std::printf(",");
            printPoint(marker.corners[k]);
        }
        std::printf("]}");
        first = false;
    }
    std::printf("]}\n");
}

class FrameScanner {
  public:
    explicit FrameScanner(bool all) : all_(all) {}

    void scan(const cv::Mat& frame) {
        findMarkersInFrame(frame, resized_, markers_, canonicalMarkers_);
        printFrame(frameNumber_++, markers_, all_);
    }

  private:
    bool all_;
    int frameNumber_ = 0;
    cv::Mat resized_;
    std::vector<Marker> markers_;
    std::vector<cv::Mat> canonicalMarkers_;
};

// Every frame of an opened capture; progress goes to a terminal's standard error. False when
// there is not a single frame: the video library opens some unreadable files, such as text
// named like a picture, as a video that simply has no frames.
bool scanVideo(cv::VideoCapture& capture, FrameScanner& scanner) {
    const bool showProgress = isatty(STDERR_FILENO);
    const int total = static_cast<int>(capture.get(cv::CAP_PROP_FRAME_COUNT));
    cv::Mat frame;
    int read = 0;
    while (capture.read(frame)) {
        scanner.scan(frame);
        ++read;
        if (showProgress) std::fprintf(stderr, "\rframe %d of %d", read, total);
    }
    if (showProgress && read > 0) std::fprintf(stderr, "\n");
    return read > 0;
}

// arscan says in one line of its own which input it cannot read; the image and video
// libraries' warnings about the same input would only bury that line. A level the user set
// for the video decoder is kept.
void silenceLibraryWarnings() {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 0);  // the decoder's own quiet level
}

bool scanInput(const std::string& input, FrameScanner& scanner) {
    if (isCameraIndex(input)) {
        cv::VideoCapture camera(std::stoi(input));
        return camera.isOpened() && scanVideo(camera, scanner);
    }
    if (cv::haveImageReader(input)) {
        const cv::Mat image = cv::imread(input, cv::IMREAD_COLOR);
        if (image.empty()) return false;
        scanner.scan(image);
        return true;
    }
    cv::VideoCapture video(input, cv::CAP_FFMPEG);
    return video.isOpened() && scanVideo(video, scanner);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--all") == 0) {
            options.all = true;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            std::fprintf(stderr, "arscan: unknown option %s (see --help)\n", argv[i]);
            return 2;
        } else {
            options.inputs.push_back(argv[i]);
        }
    }
    if (options.inputs.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    silenceLibraryWarnings();
    FrameScanner scanner(options.all);
    for (const std::string& input : options.inputs) {
        if (!scanInput(input, scanner)) {
            std::fprintf(stderr, "arscan: cannot open %s\n", input.c_str());
            return 1;
        }
    }
    return 0;
}
