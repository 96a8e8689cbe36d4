/*
 * Writes a detection trace's images as PNG files and its stage times as text. TimingReport prints
 * a frame's times as it is added and also adds them to totals_ by stage name, so printSummary
 * belongs after the last addFrame.
 */
#include "trace_report.h"

#include <filesystem>

#include "media_files.h"

namespace {

// "scale 0.210 ms, grey 0.050 ms", each time divided by divisor.
std::string stageTimes(const std::vector<arv::DetectionTrace::Stage>& stages, double divisor) {
    std::string text;
    for (const arv::DetectionTrace::Stage& stage : stages) {
        char time[32];
        std::snprintf(time, sizeof time, " %.3f ms", stage.milliseconds / divisor);
        text += (text.empty() ? "" : ", ") + stage.name + time;
    }
    return text;
}

std::string debugImageName(int frame, const std::string& image) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", frame);
    return "frame-" + std::string(number) + "-" + image + ".png";
}

}  // namespace

bool writeDebugImages(const std::string& dir, int frame, const arv::DetectionTrace& trace) {
    bool written = true;
    for (const arv::DetectionTrace::Image& image : trace.images()) {
        const std::filesystem::path path =
            std::filesystem::path(dir) / debugImageName(frame, image.name);
        // The write stands before && so that one failure does not stop the later images from being
        // written.
        written = media::imwrite(path.string(), image.image) && written;
    }
    return written;
}

void TimingReport::addFrame(int frame, const arv::DetectionTrace& trace) {
    std::fprintf(out_, "frame %d: %s\n", frame, stageTimes(trace.stages(), 1.0).c_str());
    for (const arv::DetectionTrace::Stage& stage : trace.stages())
        totals_.addTime(stage.name, stage.milliseconds);
    ++frames_;
}

void TimingReport::printSummary() const {
    // Also keeps the mean below from dividing by zero.
    if (frames_ == 0) return;
    std::fprintf(out_, "total of %d frames: %s\n", frames_,
                 stageTimes(totals_.stages(), 1.0).c_str());
    // The divisor is the count of all frames, even for a stage that ran in fewer: 3 ms in 10 of 30
    // frames gives a mean of 1 ms.
    std::fprintf(out_, "mean per frame: %s\n", stageTimes(totals_.stages(), frames_).c_str());
}
