// arcalibrate: measures a camera from views of a printed chessboard and writes its intrinsics
// as a camera file, which the viewer and arscan read with --camera-file.
#include <algorithm>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "chessboard_calibration.h"
#include "chessboard_option.h"
#include "image_damage.h"
#include "media_files.h"
#include "program_options.h"

namespace {

const char kDescription[] =
    "Calibrates a camera from photographs or videos of a chessboard (armarker --chessboard\n"
    "prints one) and writes FILE in the layout OpenCV's calibration sample writes:\n"
    "camera_matrix, distortion_coefficients, image_width, image_height (YAML, XML or JSON by\n"
    "FILE's ending), whole or not at all. Of a video, at most 60 frames spread over the clip\n"
    "are tried. Prints the RMS reprojection error and the views used. The views of the image\n"
    "size most views have are used; an input of another size, one that cannot be read, and a\n"
    "JPEG or PNG file that is damaged (cut short or corrupt) are reported and left out, and the\n"
    "status is then 1. A view that shows a larger board than --board ends the run with status\n"
    "1, naming the board's size: the board finder finds --board's corners in part of such a\n"
    "board in some views, and a calibration on those alone would be poor with nothing to say\n"
    "why. For a good calibration, take 15 to 20 views from varied angles, the board filling\n"
    "much of the picture, all of it in view.";

// Spread over a clip, so that the many near-identical frames of a slow pan do not outweigh
// the other views.
constexpr int kMaxVideoViews = 60;

struct Options {
    arv::detail::Chessboard board;
    std::string out;
    std::vector<std::string> inputs;
};

std::string sizeText(cv::Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The views one input gave, all of one image size: a picture, or the frames of a video tried
// (a clip whose frames change size gives one of these for each run of one size).
struct InputViews {
    std::string input;
    bool video = false;
    cv::Size imageSize;
    int tried = 0;
    std::vector<std::vector<cv::Point2f>> boards;  // the board's corners, in each view with it
};

// An input's views were looked at; or it was left out, with a line on standard error; or a
// view of it shows a larger board than --board, which ends the run.
enum class InputResult { Used, LeftOut, WrongBoard };

InputResult cannotRead(const std::string& input) {
    std::fprintf(stderr, "arcalibrate: cannot read %s\n", input.c_str());
    return InputResult::LeftOut;
}

// Looks for the board in view, one of views' (named where); false, with a line on standard
// error, when the view shows a board one column or row larger, found as --board's in part.
bool addView(const cv::Mat& view, const arv::detail::Chessboard& board, const std::string& where,
             InputViews& views) {
    ++views.tried;
    std::vector<cv::Point2f> corners;
    if (!arv::detail::findChessboard(view, board, corners)) return true;
    if (const cv::Size larger = arv::detail::largerBoardInView(view, board, corners);
        !larger.empty()) {
        std::fprintf(stderr,
                     "arcalibrate: %s shows a board of %s inner corners, not --board %s; give "
                     "--board %s\n",
                     where.c_str(), sizeText(larger).c_str(), sizeText(board.innerCorners).c_str(),
                     sizeText(larger).c_str());
        return false;
    }
    views.boards.push_back(std::move(corners));
    return true;
}

// Some containers do not say how many frames they hold.
int countFrames(const std::string& path) {
    media::VideoCapture video(path, cv::CAP_FFMPEG);
    int count = 0;
    while (video.grab()) ++count;
    return count;
}

// The video library opens some unreadable files, such as text named like a picture, as a
// video that simply has no frames: those cannot be read.
InputResult addVideo(const std::string& path, const arv::detail::Chessboard& board,
                     std::vector<InputViews>& inputs) {
    media::VideoCapture video(path, cv::CAP_FFMPEG);
    if (!video.isOpened()) return cannotRead(path);
    int total = static_cast<int>(video.get(cv::CAP_PROP_FRAME_COUNT));
    if (total <= 0) total = countFrames(path);
    const int wanted = std::min(total, kMaxVideoViews);
    const size_t first = inputs.size();
    int tried = 0;
    cv::Mat frame;
    for (int index = 0, next = 0; tried < wanted && video.grab(); ++index) {
        // The wanted frames are floor(k * total / wanted), k = 0 .. wanted - 1.
        if (index != next) continue;
        if (!video.retrieve(frame)) break;
        if (inputs.size() == first || inputs.back().imageSize != frame.size())
            inputs.push_back({path, true, frame.size(), 0, {}});
        if (!addView(frame, board, "frame " + std::to_string(index) + " of " + path,
                     inputs.back())) {
            return InputResult::WrongBoard;
        }
        next = static_cast<int>(static_cast<long>(++tried) * total / wanted);
    }
    return tried > 0 ? InputResult::Used : cannotRead(path);
}

// A damaged picture is left out: what the decoder makes of it is not the view that was taken.
InputResult addInput(const std::string& input, const arv::detail::Chessboard& board,
                     std::vector<InputViews>& inputs) {
    if (!media::haveImageReader(input)) return addVideo(input, board, inputs);
    if (const std::string damage = imageDamage(input); !damage.empty()) {
        std::fprintf(stderr, "arcalibrate: skipping %s: %s\n", input.c_str(), damage.c_str());
        return InputResult::LeftOut;
    }
    const cv::Mat image = media::imread(input, cv::IMREAD_GRAYSCALE);
    if (image.empty()) return cannotRead(input);
    inputs.push_back({input, false, image.size(), 0, {}});
    return addView(image, board, input, inputs.back()) ? InputResult::Used
                                                       : InputResult::WrongBoard;
}

// The image size of the most views (the first of those seen most often): one odd input, even
// the first, leaves out only itself.
cv::Size commonImageSize(const std::vector<InputViews>& inputs) {
    std::vector<std::pair<cv::Size, int>> counts;  // in the order first seen
    for (const InputViews& views : inputs) {
        auto same = std::find_if(counts.begin(), counts.end(),
                                 [&](const auto& count) { return count.first == views.imageSize; });
        if (same == counts.end()) same = counts.insert(counts.end(), {views.imageSize, 0});
        same->second += views.tried;
    }
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? cv::Size() : most->first;
}

// What the calibration is made from: the views of the common image size.
struct CalibrationViews {
    cv::Size imageSize;
    std::vector<std::vector<cv::Point2f>> boards;
    int tried = 0;
    std::vector<std::string> missing;  // inputs, or frames of a video, without the board
    int skipped = 0;                   // inputs (or runs of a video's frames) of another size
};

// Inputs of another size are reported on standard error, one line each, and left out.
CalibrationViews commonSizeViews(const std::vector<InputViews>& inputs) {
    CalibrationViews chosen;
    chosen.imageSize = commonImageSize(inputs);
    for (const InputViews& views : inputs) {
        const std::string frames = views.tried == 1 ? " frame of " : " frames of ";
        const std::string what =
            views.video ? std::to_string(views.tried) + frames + views.input : views.input;
        if (views.imageSize != chosen.imageSize) {
            std::fprintf(stderr, "arcalibrate: skipping %s: %s, not %s like most views\n",
                         what.c_str(), sizeText(views.imageSize).c_str(),
                         sizeText(chosen.imageSize).c_str());
            ++chosen.skipped;
            continue;
        }
        chosen.tried += views.tried;
        chosen.boards.insert(chosen.boards.end(), views.boards.begin(), views.boards.end());
        const int without = views.tried - static_cast<int>(views.boards.size());
        if (without > 0 && views.video) {
            chosen.missing.push_back(std::to_string(without) + " of " +
                                     std::to_string(views.tried) + " frames of " + views.input);
        } else if (without > 0) {
            chosen.missing.push_back(views.input);
        }
    }
    return chosen;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

void printReport(const arv::detail::Calibration& calibration, const CalibrationViews& views,
                 const std::string& out) {
    const cv::Matx33d& K = calibration.camera.cameraMatrix;
    std::printf("RMS reprojection error: %.3f pixels\n", calibration.rmsError);
    std::printf("views used: %zu of %d tried\n", views.boards.size(), views.tried);
    if (!views.missing.empty()) std::printf("no board in: %s\n", joined(views.missing).c_str());
    std::printf("camera: %s, fx %.2f, fy %.2f, cx %.2f, cy %.2f\n",
                sizeText(calibration.camera.imageSize).c_str(), K(0, 0), K(1, 1), K(0, 2), K(1, 2));
    std::printf("wrote %s\n", out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"", "arcalibrate"};
    app.footer(kDescription);
    addInnerCornersOption(app, "--board", options.board.innerCorners,
                          "The chessboard's inner corners (where four squares meet), such as 9x6");
    app.add_option("--square", options.board.squareSide,
                   "Side of a square, in any unit (default 1); the camera does not depend on it")
        ->check(positiveNumber)
        ->type_name("LENGTH");
    app.add_option("--out", options.out, "Camera file to write")->type_name("FILE");
    // Required by hand, after parsing, so that an unknown option is what a mistyped command
    // line is told about.
    app.add_option("INPUT", options.inputs, "Image or video files of the chessboard");
    if (const int status = parseProgramOptions(app, argc, argv); status >= 0) return status;
    if (options.board.innerCorners.empty()) return refuseUsage(app, "no --board given");
    if (options.out.empty()) return refuseUsage(app, "no --out given");
    if (options.inputs.empty()) return refuseUsage(app, "no INPUT given");

    // An input that cannot be read or used is reported and the rest still used; the status
    // says so.
    int status = 0;
    std::vector<InputViews> inputs;
    for (const std::string& input : options.inputs) {
        const InputResult result = addInput(input, options.board, inputs);
        if (result == InputResult::WrongBoard) return 1;
        if (result == InputResult::LeftOut) status = 1;
    }
    const CalibrationViews views = commonSizeViews(inputs);
    if (views.skipped > 0) status = 1;
    const int found = static_cast<int>(views.boards.size());
    if (found < arv::detail::kMinCalibrationViews) {
        std::fprintf(stderr,
                     "arcalibrate: the board was found in %d of %d views; a calibration needs "
                     "at least %d\n",
                     found, views.tried, arv::detail::kMinCalibrationViews);
        return 1;
    }
    arv::detail::Calibration calibration;
    if (!arv::detail::calibrateFromViews(views.boards, options.board, views.imageSize,
                                         calibration)) {
        std::fprintf(stderr,
                     "arcalibrate: the views give no usable camera; take them from more varied "
                     "angles\n");
        return 1;
    }
    std::string problem;
    if (!arv::writeCameraFile(options.out, calibration.camera, calibration.rmsError, &problem)) {
        std::fprintf(stderr, "arcalibrate: cannot write %s: %s\n", options.out.c_str(),
                     problem.c_str());
        return 1;
    }
    printReport(calibration, views, options.out);
    return finishOutput(app, status);
}
