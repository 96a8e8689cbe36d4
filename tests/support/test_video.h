#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// A fresh path in /tmp with the given suffix; the file is removed when the object goes.
class TempPath {
  public:
    explicit TempPath(const std::string& suffix);
    ~TempPath();
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;
    const std::string& str() const { return path_; }

  private:
    std::string path_;
};

// A fresh directory in /tmp, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string str() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Writes the demo clip (markers moving, turning and tilting over a textured background) and
// its ground truth with the project's generator; false when the generator fails.
bool writeDemoClip(int frames, const std::string& videoPath, const std::string& truthPath,
                   cv::Size size = {1280, 720});

// The demo clip of 60 frames of 1280x720 that the build writes, read by tests and benchmarks
// alike.
std::string builtDemoClip();

// The demo clip's ground truth: the true border centre of each marker id, frame by frame.
std::vector<std::map<int, cv::Point2d>> readTruth(const std::string& path);

// The same for the border's outer corners, from the printed top-left corner clockwise.
using TrueCorners = std::array<cv::Point2d, 4>;
std::vector<std::map<int, TrueCorners>> readTruthCorners(const std::string& path);

// Frames that differ from each other: a colour gradient with the frame number written large.
std::vector<cv::Mat> numberedFrames(int count, cv::Size size);

// Writes the frames as an MJPG video at 30 frames per second.
void writeVideo(const std::string& path, const std::vector<cv::Mat>& frames);

// Every frame of a video file as the video library decodes it.
std::vector<cv::Mat> readVideo(const std::string& path);
