// Writes a still 640x360 clip of COUNT printed markers in a grid (at most 16), for timing the
// viewer's drawing as the number of models on screen grows.
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "support/printed_scenes.h"
#include "support/test_video.h"

namespace {

// Four by four cells of 160x90 pixels; a 64-pixel marker leaves a quiet zone around each.
constexpr int kColumns = 4, kRows = 4;
constexpr float kMarkerSide = 64.0f;
// Ids far from each other in the code, all read by the default detector.
constexpr int kFirstId = 100, kIdStep = 37;

cv::Mat gridFrame(int count) {
    cv::Mat frame = texturedBackground(7, 170.0);
    const float cellW = static_cast<float>(kSceneSize.width) / kColumns;
    const float cellH = static_cast<float>(kSceneSize.height) / kRows;
    for (int i = 0; i < count; ++i) {
        const cv::Point2f centre((i % kColumns + 0.5f) * cellW, (i / kColumns + 0.5f) * cellH);
        pasteOnBorder(frame, printedMarker(kFirstId + kIdStep * i),
                      borderCorners(centre, kMarkerSide, 0.0f));
    }
    cv::Mat colour;
    cv::cvtColor(photograph(frame), colour, cv::COLOR_GRAY2BGR);
    return colour;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc == 4 ? std::atoi(argv[1]) : 0;
    const int frames = argc == 4 ? std::atoi(argv[2]) : 0;
    if (count <= 0 || count > kColumns * kRows || frames <= 0) {
        std::fputs("Usage: write_marker_grid_clip COUNT FRAMES OUT.avi\n", stderr);
        return 2;
    }
    // The same frame throughout: every pass draws the same models, whatever frame it shows.
    writeVideo(argv[3], std::vector<cv::Mat>(frames, gridFrame(count)));
    return 0;
}
