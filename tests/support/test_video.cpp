/*
 * Supplies video tests with temporary files and directories, demo clips with ground truth, and
 * ways to write and read videos. writeDemoClip runs an external program that is given the paths of
 * the clip and its truth file. readTruth and readTruthCorners both parse through forEachTruthLine
 * and return one map per frame, from marker id to position. TempPath and TempDir delete what they
 * created when they are destroyed.
 */
#include "test_video.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <sstream>

TempPath::TempPath(const std::string& suffix) {
    std::string pattern = "/tmp/artest-XXXXXX" + suffix;
    // mkstemps replaces the X characters in place and needs the suffix length to find them.
    // Creating the file reserves the name; the descriptor is closed at once, as only the path is
    // used.
    close(mkstemps(pattern.data(), static_cast<int>(suffix.size())));
    path_ = pattern;
}

TempPath::~TempPath() { std::remove(path_.c_str()); }

TempDir::TempDir() {
    char pattern[] = "/tmp/artest-XXXXXX";
    path_ = mkdtemp(pattern);
}

TempDir::~TempDir() { std::filesystem::remove_all(path_); }

bool writeDemoClip(int frames, const std::string& videoPath, const std::string& truthPath,
                   cv::Size size) {
    // The single quotes keep paths with spaces whole in the shell.
    const std::string command = std::string(MAKE_DEMO_VIDEO_PATH) + " --frames " +
                                std::to_string(frames) + " --width " + std::to_string(size.width) +
                                " --height " + std::to_string(size.height) + " '" + videoPath +
                                "' '" + truthPath + "' > /dev/null";
    return std::system(command.c_str()) == 0;
}

std::string builtDemoClip() { return BUILT_DEMO_CLIP; }

namespace {

// Every marker line of a ground-truth file: frame, id, four corners and centre.
template <typename Visit>
void forEachTruthLine(const std::string& path, Visit visit) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        size_t frame = 0;
        int id = 0;
        TrueCorners corners;
        cv::Point2d centre;
        fields >> frame >> id;
        for (cv::Point2d& corner : corners) fields >> corner.x >> corner.y;
        fields >> centre.x >> centre.y;
        // A line with a missing or malformed field leaves the stream failed and is skipped without
        // an error.
        if (fields) visit(frame, id, corners, centre);
    }
}

}  // namespace

std::vector<std::map<int, cv::Point2d>> readTruth(const std::string& path) {
    std::vector<std::map<int, cv::Point2d>> frames;
    forEachTruthLine(path, [&](size_t frame, int id, const TrueCorners&, cv::Point2d centre) {
        // The index is the frame number, so gaps become empty maps: with markers only in frames 0
        // and 3, entries 1 and 2 are empty. Frames after the last marker have no entry.
        if (frames.size() <= frame) frames.resize(frame + 1);
        frames[frame][id] = centre;
    });
    return frames;
}

std::vector<std::map<int, TrueCorners>> readTruthCorners(const std::string& path) {
    std::vector<std::map<int, TrueCorners>> frames;
    forEachTruthLine(path, [&](size_t frame, int id, const TrueCorners& corners, cv::Point2d) {
        if (frames.size() <= frame) frames.resize(frame + 1);
        frames[frame][id] = corners;
    });
    return frames;
}

std::vector<cv::Mat> numberedFrames(int count, cv::Size size) {
    std::vector<cv::Mat> frames;
    for (int i = 0; i < count; ++i) {
        cv::Mat frame(size, CV_8UC3);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                // Blue rises from left to right, green from top to bottom, and red tells the
                // frame: frame 7 has 280 % 256 = 24. Red repeats after 32 frames, the printed
                // number does not.
                frame.at<cv::Vec3b>(y, x) =
                    cv::Vec3b(255 * x / size.width, 255 * y / size.height, (40 * i) % 256);
            }
        }
        cv::putText(frame, std::to_string(i), cv::Point(size.width / 3, size.height * 2 / 3),
                    cv::FONT_HERSHEY_SIMPLEX, size.height / 80.0, cv::Scalar(255, 255, 255),
                    size.height / 40 + 1);
        frames.push_back(frame);
    }
    return frames;
}

void writeVideo(const std::string& path, const std::vector<cv::Mat>& frames) {
    // The first frame sets the video's size, so the list must not be empty and every frame must
    // have that size. Motion JPEG is lossy: frames read back are close to these, not equal.
    cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30.0,
                           frames.front().size());
    for (const auto& frame : frames) writer.write(frame);
}

std::vector<cv::Mat> readVideo(const std::string& path) {
    std::vector<cv::Mat> frames;
    cv::VideoCapture capture(path);
    // The capture may reuse this one buffer for each picture, hence the clone; without it stored
    // frames could share pixels. A video that cannot be opened gives an empty list.
    cv::Mat frame;
    while (capture.read(frame)) frames.push_back(frame.clone());
    return frames;
}
