// Calibration accuracy: views of a printed chessboard rendered through a known camera with a
// distorting lens, over real photographs (plain paper when none is installed), run through the
// board finder and the calibration; prints how far the recovered focal lengths and principal
// point lie from the camera's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>
#include <vector>

#include "chessboard_calibration.h"
#include "chessboard_image.h"
#include "lens_distortion.h"
#include "printed_square.h"
#include "square_view.h"
#include "wallpapers.h"

using namespace arv;
using namespace arv::detail;

namespace {

const char kUsage[] =
    "Usage: bench_calibration [--smoke] [--write-views DIR]\n"
    "Calibrates from views of a chessboard through a known camera and prints the errors.\n"
    "  --smoke            the fewest views: a check that it runs, whose figures mean little\n"
    "  --write-views DIR  also write the views (view_NN.png) and the true camera\n"
    "                     (true_camera.yml) to DIR\n";

constexpr int kViews = 20;
constexpr int kSmokeViews = kMinCalibrationViews;
const Chessboard kBoard{{9, 6}, 1.0};
constexpr int kPrintSquarePixels = 100;
constexpr uint64_t kSeed = 0xCA11B;
constexpr int kPlacementTries = 1000;
// Kept clear between the board's outline (below) and the frame's edge, px.
constexpr double kFrameMargin = 8.0;

// 1280x720, a focal length of 1000 px, the principal point a few pixels off centre and mild
// barrel distortion.
CameraModel trueCamera() {
    CameraModel camera;
    camera.imageSize = {1280, 720};
    camera.cameraMatrix = {1000, 0, 645.5, 0, 1000, 355.5, 0, 0, 1};
    camera.distortion = (cv::Mat_<double>(1, 5) << -0.10, 0.03, 0.0, 0.0, 0.0);
    return camera;
}

// The board printed in the middle of a square sheet, its own margin included, laid by the
// sheet's edge (no inset).
PrintedSquare printedChessboard(const Chessboard& board) {
    const cv::Mat drawn = drawChessboardImage(board.innerCorners, kPrintSquarePixels);
    const int side = std::max(drawn.cols, drawn.rows);
    const int across = side - drawn.cols, down = side - drawn.rows;
    PrintedSquare sheet;
    cv::copyMakeBorder(drawn, sheet.image, down / 2, down - down / 2, across / 2,
                       across - across / 2, cv::BORDER_CONSTANT, cv::Scalar(255));
    return sheet;
}

// The corners of the board's outer squares, grown by half a square, in the sheet's frame (its
// side the unit): what has to stay inside the frame for the finder to see the whole board.
std::vector<cv::Point3d> boardOutline(const Chessboard& board, const PrintedSquare& sheet) {
    const double square = static_cast<double>(kPrintSquarePixels) / sheet.image.cols;
    const double x = (board.innerCorners.width + 2) * square / 2.0;
    const double y = (board.innerCorners.height + 2) * square / 2.0;
    return {{-x, y, 0}, {x, y, 0}, {x, -y, 0}, {-x, -y, 0}};
}

bool seenWhole(const std::vector<cv::Point3d>& outline, const SquarePose& pose,
               const CameraModel& camera) {
    cv::Vec3d rvec;
    cv::Rodrigues(pose.rotation, rvec);
    std::vector<cv::Point2d> seen;
    cv::projectPoints(outline, rvec, pose.translation, camera.cameraMatrix, camera.distortion,
                      seen);
    const cv::Rect2d inside(kFrameMargin, kFrameMargin, camera.imageSize.width - 2 * kFrameMargin,
                            camera.imageSize.height - 2 * kFrameMargin);
    for (const cv::Point2d& p : seen)
        if (!inside.contains(p)) return false;
    return true;
}

// A sheet pose that shows the whole board: tilted 15 to 50 degrees about any axis, turned up to
// 30 degrees in its plane, the sheet's mean side 550 to 1100 px, anywhere in the frame.
SquarePose drawPose(cv::RNG& rng, const std::vector<cv::Point3d>& outline,
                    const CameraModel& camera) {
    for (int tries = 0; tries < kPlacementTries; ++tries) {
        SquareView view;
        // One draw per statement, so that a seed gives the same views whatever order a compiler
        // evaluates arguments in.
        view.centre.x = rng.uniform(0.0, camera.imageSize.width - 1.0);
        view.centre.y = rng.uniform(0.0, camera.imageSize.height - 1.0);
        view.side = rng.uniform(550.0, 1100.0);
        view.turn = rng.uniform(-30.0, 30.0) * CV_PI / 180.0;
        view.tilt = rng.uniform(15.0, 50.0) * CV_PI / 180.0;
        view.tiltAxis = rng.uniform(0.0, 2.0 * CV_PI);
        const SquarePose pose = viewSquare(camera.cameraMatrix, view).pose;
        if (seenWhole(outline, pose, camera)) return pose;
    }
    CV_Error(cv::Error::StsError, "no pose shows the whole board");
}

cv::Mat background(const Wallpapers& wallpapers, cv::Size size, cv::RNG& rng) {
    if (wallpapers.empty()) return cv::Mat(size, CV_8UC3, cv::Scalar::all(rng.uniform(90, 200)));
    return wallpapers.randomCrop(size, rng);
}

// One view: the sheet over a background, through the lens, then lens blur and sensor noise.
cv::Mat renderView(const PrintedSquare& sheet, const SquarePose& pose, const LensDistortion& lens,
                   const Wallpapers& wallpapers, cv::RNG& rng) {
    cv::Mat canvas;
    background(wallpapers, lens.canvasSize(), rng).convertTo(canvas, CV_32FC3);
    const PrintLook look{rng.uniform(25.0, 50.0), rng.uniform(190.0, 230.0),
                         cv::Vec2d(rng.uniform(-0.1, 0.1), rng.uniform(-0.1, 0.1)), LightFalloff{},
                         Glare{}};
    pastePrint(canvas, sheet, look, projectSquare(lens.canvasCamera(), pose));
    cv::Mat frame = lens.distort(canvas);
    cv::GaussianBlur(frame, frame, cv::Size(), rng.uniform(0.3, 0.8));
    cv::Mat noise(frame.size(), CV_32F), noise3;
    rng.fill(noise, cv::RNG::NORMAL, 0.0, rng.uniform(1.0, 3.0));
    cv::merge(std::vector<cv::Mat>{noise, noise, noise}, noise3);
    frame += noise3;
    frame.convertTo(frame, CV_8UC3);
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> viewsDir;
    int views = kViews;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--write-views" && i + 1 < argc) {
            viewsDir = argv[++i];
        } else if (word == "--smoke") {
            views = kSmokeViews;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    cv::setNumThreads(1);
    const CameraModel camera = trueCamera();
    if (viewsDir) {
        std::filesystem::create_directories(*viewsDir);
        if (!writeCameraFile(*viewsDir + "/true_camera.yml", camera, 0.0)) {
            std::fprintf(stderr, "bench_calibration: cannot write to %s\n", viewsDir->c_str());
            return 1;
        }
    }
    const Wallpapers wallpapers;
    const LensDistortion lens(camera);
    const PrintedSquare sheet = printedChessboard(kBoard);
    const std::vector<cv::Point3d> outline = boardOutline(kBoard, sheet);
    cv::RNG rng(kSeed);
    std::vector<std::vector<cv::Point2f>> found;
    for (int i = 0; i < views; ++i) {
        const SquarePose pose = drawPose(rng, outline, camera);
        const cv::Mat view = renderView(sheet, pose, lens, wallpapers, rng);
        if (viewsDir) {
            char name[32];
            std::snprintf(name, sizeof name, "/view_%02d.png", i);
            cv::imwrite(*viewsDir + name, view);
        }
        std::vector<cv::Point2f> corners;
        if (findChessboard(view, kBoard, corners)) found.push_back(corners);
    }

    const cv::Matx33d& K = camera.cameraMatrix;
    std::printf(
        "%d views of a %dx%d chessboard over %s through a %dx%d camera: fx = fy = %.0f px, "
        "principal point (%.1f, %.1f), distortion",
        views, kBoard.innerCorners.width, kBoard.innerCorners.height,
        wallpapers.empty() ? "plain paper" : "photographs", camera.imageSize.width,
        camera.imageSize.height, K(0, 0), K(0, 2), K(1, 2));
    for (size_t k = 0; k < camera.distortion.total(); ++k)
        std::printf(" %g", camera.distortion.at<double>(static_cast<int>(k)));
    std::printf("\nboard found in %zu of %d views\n", found.size(), views);
    Calibration calibration;
    if (!calibrateFromViews(found, kBoard, camera.imageSize, calibration)) {
        std::printf("calibration failed\n");
        return 1;
    }
    const cv::Matx33d& C = calibration.camera.cameraMatrix;
    std::printf("RMS reprojection error %.3f px\n", calibration.rmsError);
    std::printf("focal length: fx %.2f (%+.3f %%), fy %.2f (%+.3f %%)\n", C(0, 0),
                100.0 * (C(0, 0) / K(0, 0) - 1.0), C(1, 1), 100.0 * (C(1, 1) / K(1, 1) - 1.0));
    std::printf("principal point: (%.2f, %.2f), %.2f px from the true one\n", C(0, 2), C(1, 2),
                std::hypot(C(0, 2) - K(0, 2), C(1, 2) - K(1, 2)));
    std::printf("distortion:");
    for (size_t k = 0; k < calibration.camera.distortion.total(); ++k)
        std::printf(" %.4f", calibration.camera.distortion.at<double>(static_cast<int>(k)));
    std::printf("\n");
    return 0;
}
