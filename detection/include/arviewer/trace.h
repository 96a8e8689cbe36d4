#pragma once

/// @file
/// What the detection of an image went through: arv::DetectionTrace.

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace arv {

/// What the detection of an image went through, to see where its time goes and why a marker
/// was missed: the time of every stage in the order they ran and, only when asked for (drawing
/// them costs time), pictures of what the stages found. Detector::detect clears it first.
class DetectionTrace {
  public:
    /// One stage and the time it took.
    struct Stage {
        /// The stage's name, e.g. "threshold".
        std::string name;
        /// Its wall-clock time, in milliseconds.
        double milliseconds;
    };
    /// A picture of what a stage found.
    struct Image {
        /// What it shows, fit for a file name.
        std::string name;
        /// The picture (BGR, 8 bits).
        cv::Mat image;
    };

    /// A trace that takes pictures only when withImages is true.
    explicit DetectionTrace(bool withImages = false) : withImages_(withImages) {}

    /// Whether it takes pictures.
    bool withImages() const { return withImages_; }
    /// The stages, in the order they first ran.
    const std::vector<Stage>& stages() const { return stages_; }
    /// The pictures, in the order they were taken.
    const std::vector<Image>& images() const { return images_; }

    /// Forgets all stages and pictures.
    void clear();
    /// Adds time to a stage, listing it when new: stages that run once per candidate come back
    /// under one name and their times add up.
    void addTime(const std::string& stage, double milliseconds);
    /// Adds a picture.
    void addImage(const std::string& name, cv::Mat image);

  private:
    bool withImages_;
    std::vector<Stage> stages_;
    std::vector<Image> images_;
};

}  // namespace arv
