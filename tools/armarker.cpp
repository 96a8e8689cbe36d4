// armarker: writes printable PNG images of markers, one marker or a sheet of several, or of a
// chessboard to calibrate a camera with.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "chessboard_image.h"
#include "chessboard_option.h"
#include "marker_image.h"
#include "program_options.h"

namespace {

const char kDescription[] =
    "Writes a printable PNG of marker ID (0 to 1023): the 5 by 5 code inside a black border one\n"
    "cell wide and a white margin one cell wide, PIXELS on a side (default 450, at least 9).\n"
    "With --sheet, the markers are laid out on one page with each id printed under its marker.\n"
    "With --chessboard COLSxROWS, a chessboard with COLS by ROWS inner corners (one square more\n"
    "each way) inside a white margin one square wide, for arcalibrate; PIXELS is then one\n"
    "square's side (default 100).\n"
    "FILE defaults to marker-ID.png, markers.png for a sheet, chessboard-COLSxROWS.png for a\n"
    "chessboard.";

constexpr int kMarkerSide = 450;
constexpr int kChessboardSquareSide = 100;
constexpr int kSheetColumns = 3;

// Checked as text, so that a number with anything after it is refused too.
std::string markerIdProblem(const std::string& text) {
    char* end = nullptr;
    const long id = std::strtol(text.c_str(), &end, 10);
    const bool valid = end != text.c_str() && *end == '\0' && id >= 0 && id <= kMaxMarkerId;
    return valid ? std::string()
                 : text + " is not a marker id (0 to " + std::to_string(kMaxMarkerId) + ")";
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

struct Options {
    bool sheet = false;
    cv::Size chessboard;  // inner corners; empty for markers
    int side = 0;
    std::string out;
    std::vector<int> ids;
};

// What makes the options draw nothing, or an empty string.
std::string problemWith(const Options& options) {
    if (!options.chessboard.empty()) {
        return options.side < 1 ? "a chessboard square needs a side of at least 1 pixel" : "";
    }
    if (options.ids.empty()) return "no ID given";
    if (!options.sheet && options.ids.size() > 1) return "several ids need --sheet";
    if (options.side < kMarkerImageCells) {
        return "a side of " + std::to_string(options.side) + " pixels cannot hold " +
               std::to_string(kMarkerImageCells) + " cells";
    }
    return "";
}

std::string defaultFileName(const Options& options) {
    if (!options.chessboard.empty()) {
        return "chessboard-" + std::to_string(options.chessboard.width) + "x" +
               std::to_string(options.chessboard.height) + ".png";
    }
    return options.sheet ? "markers.png" : "marker-" + std::to_string(options.ids[0]) + ".png";
}

cv::Mat draw(const Options& options) {
    if (!options.chessboard.empty()) return drawChessboardImage(options.chessboard, options.side);
    return options.sheet ? sheetOf(options.ids, options.side)
                         : markerOfSide(options.ids[0], options.side);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"", "armarker"};
    app.footer(kDescription);
    CLI::Option* sheet =
        app.add_flag("--sheet", options.sheet, "Several markers on one page, ids underneath");
    CLI::Option* chessboard = addInnerCornersOption(app, "--chessboard", options.chessboard,
                                                    "A chessboard instead of markers");
    CLI::Option* side =
        app.add_option("--side", options.side, "Side of a marker, or of one chessboard square")
            ->type_name("PIXELS");
    app.add_option("--out", options.out, "PNG file to write")->type_name("FILE");
    CLI::Option* ids = app.add_option("ID", options.ids, "Marker ids")->check(markerIdProblem);
    chessboard->excludes(sheet)->excludes(ids);
    if (const int status = parseProgramOptions(app, argc, argv); status >= 0) return status;

    if (side->count() == 0)
        options.side = chessboard->count() ? kChessboardSquareSide : kMarkerSide;
    if (const std::string problem = problemWith(options); !problem.empty()) {
        return refuseUsage(app, problem);
    }
    if (options.out.empty()) options.out = defaultFileName(options);
    bool written = false;
    try {
        written = cv::imwrite(options.out, draw(options));
    } catch (const cv::Exception&) {
        // An extension with no image writer behind it: reported like any other failed write.
    }
    if (!written) {
        std::fprintf(stderr, "armarker: cannot write %s\n", options.out.c_str());
        return 1;
    }
    std::printf("%s\n", options.out.c_str());
    return 0;
}
