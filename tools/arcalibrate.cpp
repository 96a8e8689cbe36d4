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
#include "program_options.h"

namespace {

const char kDescription[] =
    "Calibrates a camera from photographs or videos of a chessboard (armarker --chessboard\n"
    "prints one) and writes FILE in the layout OpenCV's calibration sample writes:\n"
    "camera_matrix, distortion_coefficients, image_width, image_height (YAML, XML or JSON by\n"
    "FILE's ending). Every view must be of one size. Of a video, at most 60 frames spread over\n"
    "the clip are tried. Prints the RMS reprojection error and the views used. An input that\n"
    "cannot be read or is of another size is reported and left out; the status is then 1.\n"
    "For a good calibration, take 15 to 20 views from varied angles, the board filling much of\n"
    "the picture, all of it in view.";

// Spread over a clip, so that the many near-identical frames of a slow pan do not outweigh
// the other views.
constexpr int kMaxVideoViews = 60;

struct Options {
    Chessboard board;
    std::string out;
    std::vector<std::string> inputs;
};

std::string sizeText(cv::Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The board's corners in every view so far, and which views lacked it.
class ViewCollector {
  public:
    explicit ViewCollector(const Chessboard& board) : board_(board) {}

    // False, with a line on standard error, for a view of another size than the first.
    bool fitsImageSize(const cv::Mat& view, const std::string& input) {
        if (imageSize_.empty()) imageSize_ = view.size();
        if (view.size() == imageSize_) return true;
        std::fprintf(stderr, "arcalibrate: skipping %s: %s, not %s like the first view\n",
                     input.c_str(), sizeText(view.size()).c_str(), sizeText(imageSize_).c_str());
        ++skipped_;
        return false;
    }

    // Whether the whole board is in the view.
    bool add(const cv::Mat& view) {
        ++tried_;
        std::vector<cv::Point2f> corners;
        if (!findChessboard(view, board_, corners)) return false;
        views_.push_back(std::move(corners));
        return true;
    }

    void noteMissing(const std::string& what) { missing_.push_back(what); }

    const std::vector<std::vector<cv::Point2f>>& views() const { return views_; }
    cv::Size imageSize() const { return imageSize_; }
    int tried() const { return tried_; }
    int skipped() const { return skipped_; }
    const std::vector<std::string>& missing() const { return missing_; }

  private:
    const Chessboard& board_;
    cv::Size imageSize_;
    std::vector<std::vector<cv::Point2f>> views_;
    int tried_ = 0;
    int skipped_ = 0;
    std::vector<std::string> missing_;  // inputs, or frames of a video, without the board
};

// Some containers do not say how many frames they hold.
int countFrames(const std::string& path) {
    cv::VideoCapture video(path, cv::CAP_FFMPEG);
    int count = 0;
    while (video.grab()) ++count;
    return count;
}

// False when the video has no frame to read: the video library opens some unreadable files,
// such as text named like a picture, as a video that simply has no frames.
bool addVideo(const std::string& path, ViewCollector& collector) {
    cv::VideoCapture video(path, cv::CAP_FFMPEG);
    if (!video.isOpened()) return false;
    int total = static_cast<int>(video.get(cv::CAP_PROP_FRAME_COUNT));
    if (total <= 0) total = countFrames(path);
    const int wanted = std::min(total, kMaxVideoViews);
    int tried = 0, found = 0;
    cv::Mat frame;
    for (int index = 0, next = 0; tried < wanted && video.grab(); ++index) {
        // The wanted frames are floor(k * total / wanted), k = 0 .. wanted - 1.
        if (index != next) continue;
        if (!video.retrieve(frame)) break;
        if (!collector.fitsImageSize(frame, path)) return true;
        found += collector.add(frame);
        next = static_cast<int>(static_cast<long>(++tried) * total / wanted);
    }
    if (tried == 0) return false;
    if (found < tried) {
        collector.noteMissing(std::to_string(tried - found) + " of " + std::to_string(tried) +
                              " frames of " + path);
    }
    return true;
}

bool addInput(const std::string& input, ViewCollector& collector) {
    if (!cv::haveImageReader(input)) return addVideo(input, collector);
    const cv::Mat image = cv::imread(input, cv::IMREAD_GRAYSCALE);
    if (image.empty()) return false;
    if (collector.fitsImageSize(image, input) && !collector.add(image)) {
        collector.noteMissing(input);
    }
    return true;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

void printReport(const Calibration& calibration, const ViewCollector& collector,
                 const std::string& out) {
    const cv::Matx33d& K = calibration.camera.cameraMatrix;
    std::printf("RMS reprojection error: %.3f pixels\n", calibration.rmsError);
    std::printf("views used: %zu of %d tried\n", collector.views().size(), collector.tried());
    if (!collector.missing().empty()) {
        std::printf("no board in: %s\n", joined(collector.missing()).c_str());
    }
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

    ViewCollector collector(options.board);
    // An input that cannot be read or used is reported and the rest still used; the status
    // says so.
    int status = 0;
    for (const std::string& input : options.inputs) {
        if (!addInput(input, collector)) {
            std::fprintf(stderr, "arcalibrate: cannot read %s\n", input.c_str());
            status = 1;
        }
    }
    if (collector.skipped() > 0) status = 1;
    const int found = static_cast<int>(collector.views().size());
    if (found < kMinCalibrationViews) {
        std::fprintf(stderr,
                     "arcalibrate: the board was found in %d of %d views; a calibration needs "
                     "at least %d\n",
                     found, collector.tried(), kMinCalibrationViews);
        return 1;
    }
    Calibration calibration;
    if (!calibrateFromViews(collector.views(), options.board, collector.imageSize(), calibration)) {
        std::fprintf(stderr,
                     "arcalibrate: the views give no usable camera; take them from more varied "
                     "angles\n");
        return 1;
    }
    if (!writeCameraFile(options.out, calibration.camera, calibration.rmsError)) {
        std::fprintf(stderr, "arcalibrate: cannot write %s\n", options.out.c_str());
        return 1;
    }
    printReport(calibration, collector, options.out);
    return finishOutput(app, status);
}
