#pragma once

#include <chrono>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace arv::detail {

// What the detection of a frame went through, to see where its time goes and why a marker was
// missed: the time of every stage in the order they ran and, only when asked for (drawing them
// costs time), pictures of what the stages found. The detection entry points add to a trace
// when given one; the per-frame steps clear it first.
class DetectionTrace {
  public:
    struct Stage {
        std::string name;
        double milliseconds;
    };
    struct Image {
        std::string name;
        cv::Mat image;
    };

    explicit DetectionTrace(bool withImages = false) : withImages_(withImages) {}

    bool withImages() const { return withImages_; }
    const std::vector<Stage>& stages() const { return stages_; }
    const std::vector<Image>& images() const { return images_; }

    void clear();
    // Stages that run once per candidate come back under one name: their times add up.
    void addTime(const std::string& stage, double milliseconds);
    void addImage(const std::string& name, cv::Mat image);

  private:
    bool withImages_;
    std::vector<Stage> stages_;
    std::vector<Image> images_;
};

// Times consecutive stages into a trace, or does nothing at all when there is none: each lap
// gives the time since the lap before (or since the timer was made) to the named stage.
class StageTimer {
  public:
    explicit StageTimer(DetectionTrace* trace);

    void lap(const char* stage);
    // Lists the stage with no time yet, so that it appears even in a frame where it never runs.
    void declare(const char* stage);
    // Forgets the time since the last lap: it went to stages timed elsewhere.
    void restart();

    bool wantsImages() const { return trace_ && trace_->withImages(); }
    // Stores makeImage() when the trace wants images; the drawing counts toward no stage.
    template <typename MakeImage>
    void image(const char* name, MakeImage makeImage) {
        if (!wantsImages()) return;
        trace_->addImage(name, makeImage());
        restart();
    }

  private:
    DetectionTrace* trace_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace arv::detail
