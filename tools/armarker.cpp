// armarker: writes printable PNG images of markers, one marker or a sheet of several.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "marker_image.h"

namespace {

const char kUsage[] =
    "Usage: armarker [--side PIXELS] [--out FILE] ID\n"
    "       armarker --sheet [--side PIXELS] [--out FILE] ID...\n"
    "Writes a printable PNG of marker ID (0 to 1023): the 5 by 5 code inside a black border one\n"
    "cell wide and a white margin one cell wide, PIXELS on a side (default 450, at least 9).\n"
    "With --sheet, the markers are laid out on one page with each id printed under its marker.\n"
    "FILE defaults to marker-ID.png, or markers.png for a sheet.\n";

constexpr int kSheetColumns = 3;

bool parseInt(const char* text, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < -1000000 || parsed > 1000000) return false;
    value = static_cast<int>(parsed);
    return true;
}

// The marker centred on a white square of exactly side pixels.
cv::Mat markerOfSide(int id, int side) {
    cv::Mat canvas(side, side, CV_8UC1, cv::Scalar(255));
    const cv::Mat marker = drawMarkerImage(id, side / kMarkerImageCells);
    const int offset = (side - marker.cols) / 2;
    marker.copyTo(canvas(cv::Rect(offset, offset, marker.cols, marker.rows)));
    return canvas;
}

cv::Mat sheetOf(const std::vector<int>& ids, int side) {
    const int labelHeight = std::max(24, side / 6);
    const int columns = std::min(kSheetColumns, static_cast<int>(ids.size()));
    const int rows = (static_cast<int>(ids.size()) + columns - 1) / columns;
    cv::Mat sheet(rows * (side + labelHeight), columns * side, CV_8UC1, cv::Scalar(255));
    const double fontScale = labelHeight / 40.0;
    for (size_t i = 0; i < ids.size(); ++i) {
        const cv::Point origin(static_cast<int>(i % columns) * side,
                               static_cast<int>(i / columns) * (side + labelHeight));
        markerOfSide(ids[i], side).copyTo(sheet(cv::Rect(origin.x, origin.y, side, side)));
        const std::string label = std::to_string(ids[i]);
        int baseline = 0;
        const cv::Size text =
            cv::getTextSize(label, cv::FONT_HERSHEY_SIMPLEX, fontScale, 2, &baseline);
        cv::putText(sheet, label,
                    cv::Point(origin.x + (side - text.width) / 2,
                              origin.y + side + (labelHeight + text.height) / 2),
                    cv::FONT_HERSHEY_SIMPLEX, fontScale, cv::Scalar(0), 2);
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    bool sheet = false;
    int side = 450;
    std::string out;
    std::vector<int> ids;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (word == "--sheet") {
            sheet = true;
        } else if ((word == "--side" || word == "--out") && i + 1 < argc) {
            if (word == "--out") {
                out = argv[++i];
            } else if (!parseInt(argv[++i], side)) {
                std::fprintf(stderr, "armarker: --side needs a whole number of pixels, not %s\n",
                             argv[i]);
                return 2;
            }
        } else {
            int id = 0;
            if (!parseInt(argv[i], id) || id < 0 || id > kMaxMarkerId) {
                std::fprintf(stderr, "armarker: %s is not a marker id (0 to %d)\n", argv[i],
                             kMaxMarkerId);
                return 2;
            }
            ids.push_back(id);
        }
    }
    if (ids.empty() || (!sheet && ids.size() > 1)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (side < kMarkerImageCells) {
        std::fprintf(stderr, "armarker: a side of %d pixels cannot hold %d cells\n", side,
                     kMarkerImageCells);
        return 2;
    }

    if (out.empty()) out = sheet ? "markers.png" : "marker-" + std::to_string(ids[0]) + ".png";
    const cv::Mat image = sheet ? sheetOf(ids, side) : markerOfSide(ids[0], side);
    bool written = false;
    try {
        written = cv::imwrite(out, image);
    } catch (const cv::Exception&) {
        // An extension with no image writer behind it: reported like any other failed write.
    }
    if (!written) {
        std::fprintf(stderr, "armarker: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
