// Writes a synthetic clip of printed markers that travel, turn and tilt over a textured
// background, together with the true border corners of every marker in every frame, so that
// the detector can be measured against known answers.

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <string>
#include <vector>

#include "camera_model.h"
#include "frame_scaling.h"
#include "marker_image.h"
#include "program_options.h"

namespace {

struct Options {
    int frames = 120;
    cv::Size frameSize{1280, 720};
    std::string videoPath;
    std::string truthPath;
    std::string cameraPath;
};

constexpr double kFramesPerSecond = 30.0;
constexpr int kMaxFrames = 100000;
constexpr int kMaxFrameSide = 8192;

const char kDescription[] =
    "Writes an MJPG clip VIDEO (default 120 frames of 1280x720 at 30 fps; W >= 4/3 H) and a\n"
    "text file TRUTH of every marker's border corners in every frame, in pixels of the frame\n"
    "scaled to 640 wide. The markers make the same journey whatever N is. --camera-file OUT\n"
    "also writes the camera the clip is filmed with (focal length the frame's width, no lens\n"
    "distortion) as a camera file, for poses measured in it.";

// Options as the shared command-line conventions read them; none when the program should end
// with status (help, or a refusal already reported).
std::optional<Options> parseOptions(int argc, char** argv, int& status) {
    Options options;
    CLI::App app{"", "make_demo_video"};
    app.footer(kDescription);
    app.add_option("--frames", options.frames, "Frames in the clip")
        ->check(CLI::Range(1, kMaxFrames))
        ->type_name("N");
    app.add_option("--width", options.frameSize.width, "Frame width")
        ->check(CLI::Range(1, kMaxFrameSide))
        ->type_name("W");
    app.add_option("--height", options.frameSize.height, "Frame height")
        ->check(CLI::Range(1, kMaxFrameSide))
        ->type_name("H");
    app.add_option("--camera-file", options.cameraPath, "Also write the clip's camera to OUT")
        ->type_name("OUT");
    app.add_option("VIDEO", options.videoPath, "The clip to write");
    app.add_option("TRUTH", options.truthPath, "The ground truth to write");
    status = parseProgramOptions(app, argc, argv);
    if (status >= 0) return std::nullopt;
    if (options.truthPath.empty()) {
        status = refuseUsage(app, "VIDEO and TRUTH are both needed");
        return std::nullopt;
    }
    // The markers circle a loop that needs a frame at least as wide as 4:3.
    if (3 * options.frameSize.width < 4 * options.frameSize.height) {
        status = refuseUsage(app, "a frame of " + std::to_string(options.frameSize.width) + "x" +
                                      std::to_string(options.frameSize.height) +
                                      " is narrower than 4:3");
        return std::nullopt;
    }
    return options;
}

// How one marker moves over the clip. Motion is timed by the fraction of the clip played, so a
// clip of any length shows the whole journey. Markers start a quarter of a shared loop apart
// and travel it at the same speed, so they never meet; spin is in turns over the clip,
// negative anticlockwise.
struct MarkerMotion {
    int id;
    double loopStart;
    double spinTurns;
    double spinStart;
    double wobblePhase;
};

// None of these codes reads as another id, or as itself, when turned by a quarter turn, so
// each one's identity and orientation are unambiguous; main checks this before writing.
constexpr std::array<MarkerMotion, 4> kMarkers = {{
    {433, 0.00, 1.3, 0.3, 0.00},
    {77, 0.25, -1.5, 1.1, 0.35},
    {600, 0.50, 1.2, 2.0, 0.60},
    {1000, 0.75, -1.4, 4.2, 0.85},
}};

// Each marker covers this much of the loop over the clip, so every one crosses the frame.
constexpr double kLoopCovered = 0.55;
// In frame heights, so the layout suits any frame at least as wide as 4:3. The loop stays
// kLoopInset from the frame edges, which also puts its two straight runs twice that apart; a
// marker turned by 45 degrees reaches about 0.91 of its border side from its centre.
constexpr double kLoopInset = 0.25;
constexpr double kMeanBorderSide = 0.235;
constexpr double kBorderSideSwing = 0.02;
constexpr double kMinTilt = 10.0 * CV_PI / 180.0;
constexpr double kMaxTilt = 45.0 * CV_PI / 180.0;

struct MarkerView {
    int id;
    MarkerQuad margin;  // outer edge of the white paper
    MarkerQuad border;  // outer edge of the black border
};
using FrameViews = std::array<MarkerView, kMarkers.size()>;

// Point at fraction p of the way round a stadium (two straight runs joined by half circles),
// walked clockwise on screen from the left end of the top run.
cv::Point2d stadiumPoint(cv::Point2d centre, double halfWidth, double radius, double p) {
    const double straight = 2.0 * (halfWidth - radius);
    const double bend = CV_PI * radius;
    const double left = centre.x - straight / 2.0;
    const double right = centre.x + straight / 2.0;
    double s = (p - std::floor(p)) * 2.0 * (straight + bend);
    if (s < straight) return {left + s, centre.y - radius};
    s -= straight;
    if (s < bend) {
        return {right + radius * std::sin(s / radius), centre.y - radius * std::cos(s / radius)};
    }
    s -= bend;
    if (s < straight) return {right - s, centre.y + radius};
    s -= straight;
    return {left - radius * std::sin(s / radius), centre.y + radius * std::cos(s / radius)};
}

cv::Matx33d rotationAboutX(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {1, 0, 0, 0, c, -s, 0, s, c};
}

cv::Matx33d rotationAboutZ(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c, -s, 0, s, c, 0, 0, 0, 1};
}

// Pinhole camera with x right, y down, looking along +z; pixel centres at whole coordinates.
struct Camera {
    double focal;
    cv::Point2d principal;

    cv::Point2f project(const cv::Vec3d& p) const {
        return cv::Point2f(static_cast<float>(focal * p[0] / p[2] + principal.x),
                           static_cast<float>(focal * p[1] / p[2] + principal.y));
    }
};

// A marker whose black border is one unit on a side, in camera space.
struct MarkerPose {
    cv::Matx33d rotation;
    cv::Vec3d centre;
};

// Corners of the centred square of the given half side in the marker's plane, in the order of
// the marker image's top-left, top-right, bottom-right and bottom-left corners.
MarkerQuad projectSquare(const Camera& camera, const MarkerPose& pose, double halfSide) {
    constexpr int kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    MarkerQuad corners;
    for (int k = 0; k < 4; ++k) {
        const cv::Vec3d local(kSigns[k][0] * halfSide, kSigns[k][1] * halfSide, 0.0);
        corners[k] = camera.project(pose.centre + pose.rotation * local);
    }
    return corners;
}

// t is the fraction of the clip played.
MarkerPose poseAt(const MarkerMotion& motion, double t, const Camera& camera, cv::Size frameSize) {
    const double height = frameSize.height;
    const cv::Point2d frameCentre(frameSize.width / 2.0, height / 2.0);
    const cv::Point2d onScreen =
        stadiumPoint(frameCentre, frameSize.width / 2.0 - kLoopInset * height,
                     height / 2.0 - kLoopInset * height, motion.loopStart + kLoopCovered * t);
    const double wobble = 2.0 * CV_PI * (motion.wobblePhase + t);

    const double borderSidePixels =
        height * (kMeanBorderSide + kBorderSideSwing * std::sin(wobble));
    const double depth = camera.focal / borderSidePixels;
    const cv::Vec3d centre((onScreen.x - camera.principal.x) * depth / camera.focal,
                           (onScreen.y - camera.principal.y) * depth / camera.focal, depth);

    const double spin = 2.0 * CV_PI * (motion.spinStart + motion.spinTurns * t);
    const double tilt = kMinTilt + (kMaxTilt - kMinTilt) * 0.5 * (1.0 - std::cos(1.5 * wobble));
    const double tiltAxis = wobble * 0.7;
    const cv::Matx33d tiltRotation =
        rotationAboutZ(tiltAxis) * rotationAboutX(tilt) * rotationAboutZ(-tiltAxis);
    return {tiltRotation * rotationAboutZ(spin), centre};
}

// The camera the clip is filmed with: a plain pinhole whose focal length is the frame's width.
Camera clipCamera(cv::Size size) {
    return {static_cast<double>(size.width),
            cv::Point2d((size.width - 1) / 2.0, (size.height - 1) / 2.0)};
}

// The same camera as a camera file holds it.
arv::CameraModel clipCameraModel(cv::Size size) {
    const Camera camera = clipCamera(size);
    arv::CameraModel model;
    model.cameraMatrix = {camera.focal, 0.0,          camera.principal.x,
                          0.0,          camera.focal, camera.principal.y,
                          0.0,          0.0,          1.0};
    model.imageSize = size;
    return model;
}

std::vector<FrameViews> planClip(const Options& options) {
    const cv::Size size = options.frameSize;
    const Camera camera = clipCamera(size);
    const double marginHalfSide = 0.5 / (1.0 - 2.0 * kBorderInsetFraction);
    std::vector<FrameViews> clip(options.frames);
    for (int frame = 0; frame < options.frames; ++frame) {
        const double t = static_cast<double>(frame) / options.frames;
        for (size_t i = 0; i < kMarkers.size(); ++i) {
            const MarkerPose pose = poseAt(kMarkers[i], t, camera, size);
            clip[frame][i] = {kMarkers[i].id, projectSquare(camera, pose, marginHalfSide),
                              projectSquare(camera, pose, 0.5)};
        }
    }
    return clip;
}

// Positive when the corners run clockwise on screen (y down).
double signedArea(const MarkerQuad& quad) {
    double twice = 0.0;
    for (int k = 0; k < 4; ++k) twice += quad[k].cross(quad[(k + 1) % 4]);
    return twice / 2.0;
}

// The ground truth promises whole markers, facing the camera, that never overlap; a frame
// size the layout cannot serve is refused rather than written.
std::optional<std::string> findLayoutProblem(const std::vector<FrameViews>& clip, cv::Size size) {
    const cv::Rect2f inside(0.0f, 0.0f, size.width - 1.0f, size.height - 1.0f);
    for (size_t frame = 0; frame < clip.size(); ++frame) {
        const std::string where = "frame " + std::to_string(frame) + ": marker ";
        for (size_t i = 0; i < clip[frame].size(); ++i) {
            const MarkerView& view = clip[frame][i];
            for (const cv::Point2f& corner : view.margin) {
                if (!inside.contains(corner)) {
                    return where + std::to_string(view.id) + " leaves the frame";
                }
            }
            if (signedArea(view.margin) <= 0.0) {
                return where + std::to_string(view.id) + " faces away";
            }
            for (size_t j = i + 1; j < clip[frame].size(); ++j) {
                cv::Mat shared;
                const std::vector<cv::Point2f> a(view.margin.begin(), view.margin.end());
                const std::vector<cv::Point2f> b(clip[frame][j].margin.begin(),
                                                 clip[frame][j].margin.end());
                if (cv::intersectConvexConvex(a, b, shared) > 0.0f) {
                    return where + std::to_string(view.id) + " overlaps marker " +
                           std::to_string(clip[frame][j].id);
                }
            }
        }
    }
    return std::nullopt;
}

// Smooth random field: normal values at a coarse grid of points, interpolated to full size.
cv::Mat smoothNoise(cv::Size size, cv::Size grid, double sigma, cv::RNG& rng) {
    cv::Mat coarse(grid, CV_32FC3);
    rng.fill(coarse, cv::RNG::NORMAL, 0.0, sigma);
    cv::Mat field;
    cv::resize(coarse, field, size, 0, 0, cv::INTER_CUBIC);
    return field;
}

// Mid-tone colour gradients, low-contrast blotches and a few blurred round shapes: texture
// for the detector to reject, with no sharp dark edges that could pass for a border.
cv::Mat makeBackground(cv::Size size, cv::RNG& rng) {
    const cv::Mat texture = smoothNoise(size, {3, 2}, 25.0, rng) +
                            smoothNoise(size, {24, 14}, 8.0, rng) +
                            smoothNoise(size, {90, 50}, 4.0, rng);
    cv::Mat shapes(size, CV_32FC3, cv::Scalar::all(0));
    for (int k = 0; k < 6; ++k) {
        const cv::Point centre(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const cv::Size axes(rng.uniform(size.height / 20, size.height / 6) + 1,
                            rng.uniform(size.height / 20, size.height / 6) + 1);
        const cv::Scalar shade = cv::Scalar::all(rng.uniform(-45.0, 45.0));
        cv::ellipse(shapes, centre, axes, rng.uniform(0.0, 180.0), 0.0, 360.0, shade, cv::FILLED);
    }
    cv::GaussianBlur(shapes, shapes, cv::Size(), size.height / 30.0 + 1.0);
    cv::Mat background;
    cv::Mat(texture + shapes).convertTo(background, CV_8UC3, 1.0, 135.0);
    return background;
}

// Ink is never quite black nor paper quite white under room light.
constexpr double kInkLevel = 30.0;
constexpr double kPaperLevel = 228.0;

// Cells a little larger than the biggest marker shows them, so the warp only ever shrinks the
// printed picture and never blurs it by enlarging.
int printedCellPixels(cv::Size frameSize) {
    const double largestBorderSide = frameSize.height * (kMeanBorderSide + kBorderSideSwing);
    const int borderCells = kMarkerImageCells - 2 * kMarkerMarginCells;
    return cvCeil(1.3 * largestBorderSide / borderCells);
}

cv::Mat printMarker(int id, int cellPixels) {
    cv::Mat grey, colour;
    drawMarkerImage(id, cellPixels)
        .convertTo(grey, CV_8UC1, (kPaperLevel - kInkLevel) / 255.0, kInkLevel);
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    return colour;
}

// A little lens softness and sensor noise, so edges are not unnaturally perfect.
void addCameraEffects(cv::Mat& frame, cv::RNG& rng) {
    cv::GaussianBlur(frame, frame, cv::Size(), 0.7);
    cv::Mat noise(frame.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 2.5);
    cv::add(frame, noise, frame, cv::noArray(), CV_8U);
}

// Where a full-size frame point lands once the frame is scaled to the processing width; pixel
// centres sit at whole coordinates, as cv::resize maps them.
cv::Point2d toProcessingFrame(cv::Point2f p, cv::Size frameSize) {
    const double scaleX = static_cast<double>(arv::detail::kProcessingWidth) / frameSize.width;
    const double scaleY =
        static_cast<double>(arv::detail::scaledHeight(frameSize)) / frameSize.height;
    return {(p.x + 0.5) * scaleX - 0.5, (p.y + 0.5) * scaleY - 0.5};
}

void writeTruthLine(std::ostream& out, int frame, const MarkerView& view, cv::Size frameSize) {
    out << frame << ' ' << view.id;
    cv::Point2d sum(0.0, 0.0);
    for (const cv::Point2f& corner : view.border) {
        const cv::Point2d p = toProcessingFrame(corner, frameSize);
        out << ' ' << p.x << ' ' << p.y;
        sum += p;
    }
    out << ' ' << sum.x / 4.0 << ' ' << sum.y / 4.0 << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    int status = -1;
    const std::optional<Options> options = parseOptions(argc, argv, status);
    if (!options) return status;
    for (const MarkerMotion& marker : kMarkers) {
        if (!isOrientableMarker(marker.id)) {
            std::cerr << "marker " << marker.id << " reads as a valid code when turned\n";
            return 1;
        }
    }
    const cv::Size size = options->frameSize;
    const std::vector<FrameViews> clip = planClip(*options);
    if (const auto problem = findLayoutProblem(clip, size)) {
        std::cerr << "cannot lay out markers in a " << size.width << "x" << size.height
                  << " frame: " << *problem << "\n";
        return 1;
    }

    cv::VideoWriter video(options->videoPath, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                          kFramesPerSecond, size, true);
    std::ofstream truth(options->truthPath);
    if (!video.isOpened() || !truth) {
        std::cerr << "cannot write " << options->videoPath << " and " << options->truthPath << "\n";
        return 1;
    }
    truth << "# frame id x0 y0 x1 y1 x2 y2 x3 y3 cx cy: outer corners of the black border, "
             "clockwise from the marker's top-left, in pixels of the frame scaled to "
          << arv::detail::kProcessingWidth << " wide\n";
    truth << std::fixed;
    truth.precision(2);

    cv::RNG rng(20240611);
    const cv::Mat background = makeBackground(size, rng);
    const int cellPixels = printedCellPixels(size);
    std::array<cv::Mat, kMarkers.size()> printed;
    for (size_t i = 0; i < kMarkers.size(); ++i) {
        printed[i] = printMarker(kMarkers[i].id, cellPixels);
    }

    for (size_t frame = 0; frame < clip.size(); ++frame) {
        cv::Mat image = background.clone();
        for (size_t i = 0; i < kMarkers.size(); ++i) {
            pasteMarker(image, printed[i], clip[frame][i].margin);
            writeTruthLine(truth, static_cast<int>(frame), clip[frame][i], size);
        }
        addCameraEffects(image, rng);
        video.write(image);
    }
    truth.close();
    if (truth.fail()) {
        std::cerr << "make_demo_video: cannot write " << options->truthPath << "\n";
        return 1;
    }
    std::string problem;
    if (!options->cameraPath.empty() &&
        !arv::writeCameraFile(options->cameraPath, clipCameraModel(size), 0.0, &problem)) {
        std::cerr << "make_demo_video: cannot write " << options->cameraPath << ": " << problem
                  << "\n";
        return 1;
    }
    return 0;
}
