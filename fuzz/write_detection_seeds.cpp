// Writes the seed frames of fuzz_detection into the directory given: printed markers, plain,
// tilted on a grey ground and in colour, one in the tallest frame processed, and frames of the
// extreme shapes that the step refuses or squeezes into one row.
#include <cstdio>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <string>

#include "frame_bytes.h"
#include "marker_image.h"

namespace {

void writeSeed(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A frame of one colour needs its first pixel only: the pixels repeat to fill it.
std::vector<uint8_t> uniformFrameBytes(cv::Size size, int type, cv::Scalar colour) {
    std::vector<uint8_t> bytes = bytesForFrame(cv::Mat(size, type, colour));
    bytes.resize(kFrameHeaderBytes + CV_ELEM_SIZE(type));
    return bytes;
}

// A marker's image laid over a mid-grey frame with its outer edge at these corners.
cv::Mat tiltedMarker(int id, cv::Size size, const MarkerQuad& outerEdge) {
    cv::Mat frame(size, CV_8UC1, cv::Scalar(150));
    pasteMarker(frame, drawMarkerImage(id, 8), outerEdge);
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_detection_seeds DIRECTORY\n");
        return 2;
    }
    const std::string directory = std::string(argv[1]) + "/";
    writeSeed(directory + "marker-433-grey", bytesForFrame(drawMarkerImage(433, 7)));
    const cv::Mat tilted = tiltedMarker(12, {96, 72}, {{{20, 8}, {80, 14}, {74, 66}, {14, 58}}});
    writeSeed(directory + "tilted-12-grey", bytesForFrame(tilted));
    cv::Mat colour;
    cv::cvtColor(tilted, colour, cv::COLOR_GRAY2BGR);
    writeSeed(directory + "tilted-12-colour", bytesForFrame(colour));
    // 6.4 times as tall as wide: 4096 rows once scaled.
    writeSeed(
        directory + "tall-700-grey",
        bytesForFrame(tiltedMarker(700, {40, 256}, {{{2, 100}, {38, 100}, {38, 136}, {2, 136}}})));
    writeSeed(directory + "refused-2x30000",
              uniformFrameBytes({2, 30000}, CV_8UC1, cv::Scalar(255)));
    writeSeed(directory + "one-row-4000x1",
              uniformFrameBytes({4000, 1}, CV_8UC3, cv::Scalar(0, 128, 255)));
    return 0;
}
