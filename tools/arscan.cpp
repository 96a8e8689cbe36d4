// arscan: runs the viewer's per-frame detection over a video, a camera or image files and
// prints one JSON object per frame on standard output.
#include <arviewer/board.h>
#include <arviewer/detector.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <string>
#include <vector>

#include "frame_detection.h"
#include "frame_mapping.h"
#include "frame_scaling.h"
#include "media_files.h"
#include "program_options.h"
#include "scene_option.h"
#include "trace_report.h"

namespace {

using Json = nlohmann::ordered_json;

const char kDescription[] =
    "Finds markers in every frame of INPUT and prints one JSON object per frame:\n"
    "  {\"frame\":0,\"source\":\"clip.avi\",\"time\":0.0,\"markers\":[{\"id\":433,"
    "\"center\":[320,180],\"corners\":[[300,160],[340,160],[340,200],[300,200]]}]}\n"
    "Frames are scaled to 640 pixels wide first; coordinates are integer pixels of that frame,\n"
    "corners clockwise. INPUTs are video and image files, scanned in order after the camera of\n"
    "--camera if one is given; frames are numbered from 0 across all of them. \"source\" is the\n"
    "input's path or camera:N; \"time\" (videos only) is the frame's time in seconds from the\n"
    "start, from the stream's timestamps. An input that cannot be read is one line on standard\n"
    "error; the others are still scanned, and the exit status is 1.\n"
    "With --robust, center and corners are sub-pixel (decimals), the corners start at the\n"
    "marker's printed top-left corner, and each marker also has \"rotation\" (quarter turns\n"
    "clockwise from upright, 0 to 3), \"symmetric\" (true when its code reads as a valid code\n"
    "in more than one orientation) and \"erased\" (code cells that could not be read, through\n"
    "glare, a cover or the frame's edge, and were decoded as unknown).\n"
    "--mirror flips each frame left to right before anything else, for a mirrored source (a\n"
    "selfie camera, a flipped video): every mirrored code reads as another valid code, so\n"
    "without it such a source gives wrong ids, and nothing in the image can tell.\n"
    "With --pose (which implies --robust), each marker also has\n"
    "  \"pose\":{\"rvec\":[x,y,z],\"tvec\":[x,y,z],\"error\":e}\n"
    "the rotation (Rodrigues vector) and translation that carry the marker's frame into the\n"
    "camera's, and the RMS reprojection error in pixels. Camera frame: x right, y down, z\n"
    "forward. Marker frame: origin at the black square's centre, x toward its printed right\n"
    "edge, y toward its printed top edge, z out of its face; lengths in the unit of\n"
    "--marker-side. Poses follow each marker from frame to frame within an input: when its\n"
    "corners fit two mirror-image tilts about equally well, the one it has held wins. Each\n"
    "input starts afresh. --smooth (which implies --pose) filters each marker's pose over the\n"
    "frames, steady while it lies still, following it when it moves.\n"
    "--debug DIR writes each frame's pictures of the detection stages into DIR (made if need\n"
    "be) as PNG files named by the frame's number, such as frame-000012-binarised.png. Default\n"
    "mode: binarised, contours (those long enough to be searched), candidates (the squares\n"
    "found, each with its id, green, or -1, red) and canonical (each square's code image as\n"
    "read, labelled alike). Robust mode: dark, outlines (the dark quadrilaterals), quads (each\n"
    "after refinement, labelled alike) and cells (each one's sampled 9 by 9 cells, labelled\n"
    "alike; cells outside the image blue). A DIR that cannot be made or written into is refused\n"
    "before scanning (status 2); an image that cannot be written later is reported once, the\n"
    "scan goes on and the exit status is 1.\n"
    "--timing prints each frame's stage times on standard error, one line per frame, then\n"
    "their totals and means per frame.\n"
    "--frames FIRST:COUNT scans of each video only COUNT frames from frame FIRST (0 is the\n"
    "first), with the same pictures and \"time\" as when read from the start: seeking is\n"
    "frame-exact on Motion JPEG, FFV1, MPEG-4, H.264 (AVI, MP4, Matroska) and VP9 (WebM); a\n"
    "video that cannot seek is read forward to FIRST. A video with no frame in the range is\n"
    "reported as unreadable. Image inputs are scanned whole. --number-from N numbers the first\n"
    "frame N. With both, a video can be scanned in pieces that print its lines as one scan.\n"
    "--scene FILE reads a scene file (as the viewer's --scene does; see the README) and\n"
    "implies --pose: the poses of the markers it names are measured with the sides it gives\n"
    "them, in its unit, others with --marker-side.";

// Frames FIRST to FIRST + COUNT - 1 of each video.
struct FrameRange {
    int first = 0;
    int count = 0;
};

struct Options {
    bool all = false;
    std::optional<FrameRange> frames;
    int numberFrom = 0;
    std::string debugDir;
    bool timing = false;
    arv::detail::DetectionOptions detection;
    std::optional<int> camera;
    std::vector<std::string> inputs;
    std::optional<arv::Scene> scene;
};

// FIRST:COUNT, FIRST at least 0 and COUNT at least 1; none when the text is not that.
std::optional<FrameRange> parseFrameRange(const std::string& text) {
    FrameRange range;
    const char* end = text.data() + text.size();
    const auto [colon, firstError] = std::from_chars(text.data(), end, range.first);
    if (firstError != std::errc() || colon == end || *colon != ':') return std::nullopt;
    const auto [last, countError] = std::from_chars(colon + 1, end, range.count);
    if (countError != std::errc() || last != end || range.first < 0 || range.count < 1)
        return std::nullopt;
    return range;
}

Json point(const cv::Point& p) { return Json::array({p.x, p.y}); }

// Decimals cut to what they can be trusted to, so that lines stay short: a division by a power
// of ten gives the double nearest the decimal, which prints as that decimal.
double rounded(double value, double scale) { return std::round(value * scale) / scale; }
constexpr double kPixelScale = 1e3, kTimeScale = 1e6;
Json point(const cv::Point2f& p) {
    return Json::array({rounded(p.x, kPixelScale), rounded(p.y, kPixelScale)});
}
// Poses in full: their lengths are in the unit of --marker-side, of any size. (The JSON
// library prints each double in its shortest form that reads back as the same double.)
Json vector3(const cv::Vec3d& v) { return Json::array({v[0], v[1], v[2]}); }

Json poseEntry(const std::optional<arv::MarkerPose>& pose) {
    if (!pose) return nullptr;
    return {{"rvec", vector3(pose->rvec)},
            {"tvec", vector3(pose->tvec)},
            {"error", rounded(pose->error, kPixelScale)}};
}

// The lines give markers in pixels of the frame scaled to 640 wide, where the viewer sees them:
// the detector's corners, in the source's pixels, mapped there. (Given in double precision,
// they map back to exactly the processing frame's own values.)
struct FrameMapping {
    cv::Size source, frame;
    cv::Point2f operator()(const cv::Point2d& p) const {
        return cv::Point2f(arv::detail::sourceToFrame(p, source, frame));
    }
};

// The default mode's squares: whole pixels.
Json contourEntry(const arv::Detection& marker, const FrameMapping& toFrame) {
    const auto wholePoint = [&](const cv::Point2d& p) {
        const cv::Point2f inFrame = toFrame(p);
        return point(cv::Point(static_cast<int>(std::lround(inFrame.x)),
                               static_cast<int>(std::lround(inFrame.y))));
    };
    Json corners = Json::array();
    for (const cv::Point2d& corner : marker.corners) corners.push_back(wholePoint(corner));
    return {{"id", marker.id}, {"center", wholePoint(marker.center)}, {"corners", corners}};
}

Json robustEntry(const arv::Detection& marker, const FrameMapping& toFrame, bool pose) {
    arv::detail::OrientedMarker inFrame;
    for (size_t k = 0; k < inFrame.corners.size(); ++k)
        inFrame.corners[k] = toFrame(marker.corners[k]);
    Json corners = Json::array();
    for (const cv::Point2f& corner : inFrame.corners) corners.push_back(point(corner));
    Json entry = {{"id", marker.id},
                  {"center", point(inFrame.center())},
                  {"corners", corners},
                  {"rotation", marker.rotation},
                  {"symmetric", marker.symmetric},
                  {"erased", marker.erased}};
    if (pose) entry["pose"] = poseEntry(marker.pose);
    return entry;
}

// Each pose of a marker the scene names in the scene's unit: the detector measured it for
// markers of markerSide, and a pose's translation scales with the marker's side.
void measureInSceneUnits(const arv::Scene& scene, double markerSide,
                         std::vector<arv::Detection>& found) {
    for (arv::Detection& marker : found)
        if (marker.pose)
            marker.pose->tvec *=
                arv::sceneMarkerSide(scene, marker.id).value_or(markerSide) / markerSide;
}

// The scene's boards seen among the markers found in an image of this camera, in the scene's
// order: each one's name, pose and the ids it was measured from.
Json boardEntries(const arv::Scene& scene, const std::vector<arv::Detection>& found,
                  const arv::CameraModel& camera) {
    Json boards = Json::array();
    for (const arv::Board& board : scene.boards)
        if (const std::optional<arv::BoardPose> pose = arv::boardPose(board.markers, found, camera))
            boards.push_back(
                {{"name", board.name}, {"pose", poseEntry(pose->pose)}, {"ids", pose->ids}});
    return boards;
}

class FrameScanner {
  public:
    explicit FrameScanner(const Options& options)
        : options_(options),
          frameNumber_(options.numberFrom),
          detector_(detectorOptions(options.detection, options.all)),
          trace_(!options.debugDir.empty()),
          timing_(stderr) {}

    bool traced() const { return options_.timing || !options_.debugDir.empty(); }
    // Progress goes to a terminal's standard error, unless the timing lines go there.
    bool showsProgress() const { return !options_.timing && isatty(STDERR_FILENO); }
    // Whether a debug image could not be written (said once on standard error).
    bool debugWriteFailed() const { return debugWriteFailed_; }
    void printTimingSummary() const { timing_.printSummary(); }

    // Whether a frame was refused as too tall to process (each said on standard error).
    bool refusedFrames() const { return refusedFrames_; }
    // Whether standard output failed; nothing more is scanned then.
    bool outputFailed() const { return outputFailed_; }

    // Before the first frame of each input: the markers followed in one are not those of the
    // next, even where the same ids stand in the same places.
    void startInput() { detector_.startInput(); }

    // One frame of the named source; time (seconds) is left out when negative. False when the
    // results can no longer be written.
    bool scan(const cv::Mat& frame, const std::string& source, double time) {
        if (source != lastSource_)
            warnOfCameraMismatch("arscan", options_.detection, frame.size(), source);
        lastSource_ = source;
        if (!arv::detail::fitsProcessingBounds(frame.size())) {
            std::fprintf(stderr, "arscan: frame too tall to process: %dx%d (frame %d of %s)\n",
                         frame.cols, frame.rows, frameNumber_++, source.c_str());
            refusedFrames_ = true;
            return true;
        }
        std::vector<arv::Detection> found = detector_.detect(frame, traced() ? &trace_ : nullptr);
        if (options_.scene)
            measureInSceneUnits(*options_.scene, options_.detection.markerSide, found);
        report(frameNumber_);
        const FrameMapping toFrame{
            frame.size(), {arv::detail::kProcessingWidth, arv::detail::scaledHeight(frame.size())}};
        Json markers = Json::array();
        for (const arv::Detection& marker : found)
            markers.push_back(options_.detection.mode == arv::DetectionMode::Robust
                                  ? robustEntry(marker, toFrame, options_.detection.pose)
                                  : contourEntry(marker, toFrame));
        Json line = {{"frame", frameNumber_++}, {"source", source}};
        if (time >= 0.0) line["time"] = rounded(time, kTimeScale);
        line["markers"] = markers;
        if (options_.scene)
            line["boards"] =
                boardEntries(*options_.scene, found,
                             arv::detail::cameraForFrame(options_.detection, frame.size()));
        outputFailed_ = !writeOutputLine(line.dump());
        return !outputFailed_;
    }

  private:
    void report(int frame) {
        if (options_.timing) timing_.addFrame(frame, trace_);
        if (options_.debugDir.empty() || writeDebugImages(options_.debugDir, frame, trace_)) return;
        if (!debugWriteFailed_)
            std::fprintf(stderr, "arscan: cannot write debug images into %s\n",
                         options_.debugDir.c_str());
        debugWriteFailed_ = true;
    }

    const Options& options_;
    int frameNumber_;
    std::string lastSource_;  // whose frames were last scanned: the warnings are once a source
    arv::Detector detector_;
    arv::DetectionTrace trace_;
    TimingReport timing_;
    bool debugWriteFailed_ = false;
    bool refusedFrames_ = false;
    bool outputFailed_ = false;
};

// Makes dir if need be; empty when it can be written into, else why not.
std::string debugDirectoryProblem(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return "cannot make --debug directory " + dir + ": " + error.message();
    if (access(dir.c_str(), W_OK) != 0)
        return "cannot write into --debug directory " + dir + ": " + std::strerror(errno);
    return "";
}

// Every frame of an opened capture (at most limit of them), with progress where the scanner
// shows it. False when there is not a single frame: the video library opens some unreadable
// files, such as text named like a picture, as a video that simply has no frames.
bool scanVideo(media::VideoCapture& capture, const std::string& source, bool timed,
               FrameScanner& scanner, int limit = std::numeric_limits<int>::max()) {
    const bool showProgress = scanner.showsProgress();
    const int total = std::min(limit, static_cast<int>(capture.get(cv::CAP_PROP_FRAME_COUNT)));
    cv::Mat frame;
    int read = 0;
    while (read < limit && capture.read(frame)) {
        ++read;
        const double time = timed ? capture.get(cv::CAP_PROP_POS_MSEC) / 1000.0 : -1.0;
        if (!scanner.scan(frame, source, time)) break;
        if (showProgress) std::fprintf(stderr, "\rframe %d of %d", read, total);
    }
    if (showProgress && read > 0) std::fprintf(stderr, "\n");
    return read > 0;
}

bool scanCamera(int index, FrameScanner& scanner) {
    scanner.startInput();
    media::VideoCapture camera(index);
    return camera.isOpened() &&
           scanVideo(camera, "camera:" + std::to_string(index), false, scanner);
}

// Puts an opened video at frame first: the video library seeks by the stream's timestamps,
// which lands on the very frame for the formats named in the help; a stream it cannot seek is
// read forward instead. False when the video ends before it.
bool skipTo(media::VideoCapture& video, int first) {
    if (first == 0 || video.set(cv::CAP_PROP_POS_FRAMES, first)) return true;
    for (int skipped = 0; skipped < first; ++skipped) {
        if (!video.grab()) return false;
    }
    return true;
}

bool scanFile(const std::string& input, const std::optional<FrameRange>& range,
              FrameScanner& scanner) {
    scanner.startInput();
    if (media::haveImageReader(input)) {
        const cv::Mat image = media::imread(input, cv::IMREAD_COLOR);
        if (image.empty()) return false;
        scanner.scan(image, input, -1.0);
        return true;
    }
    const FrameRange frames = range.value_or(FrameRange{0, std::numeric_limits<int>::max()});
    media::VideoCapture video(input, cv::CAP_FFMPEG);
    return video.isOpened() && skipTo(video, frames.first) &&
           scanVideo(video, input, true, scanner, frames.count);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"", "arscan"};
    app.footer(kDescription);
    app.add_flag("--all", options.all, "Also list squares whose code was not read, with \"id\":-1");
    addDetectionOptions(app, options.detection);
    app.add_option("--debug", options.debugDir,
                   "Write each frame's pictures of the detection stages into DIR")
        ->type_name("DIR");
    app.add_flag("--timing", options.timing,
                 "Print each frame's stage times on standard error, then totals and means");
    app.add_option_function<std::string>(
           "--frames", [&](const std::string& text) { options.frames = parseFrameRange(text); },
           "Of each video only COUNT frames, from frame FIRST (0 the first)")
        ->check(CLI::Validator(
            [](std::string& text) {
                return parseFrameRange(text) ? "" : "not FIRST:COUNT with COUNT at least 1";
            },
            ""))
        ->type_name("FIRST:COUNT");
    app.add_option("--number-from", options.numberFrom, "Number the first frame N (default 0)")
        ->check(CLI::Range(0, std::numeric_limits<int>::max()))
        ->type_name("N");
    // Required by hand, after parsing, so that an unknown option is what a mistyped command
    // line is told about.
    app.add_option("INPUT", options.inputs, "Video and image files");
    addCameraOption(app, options.camera);
    addSceneOption(app, options.detection, options.scene,
                   "The markers' sides and the boards of the scene file FILE: poses in its unit, "
                   "and each line's boards (implies --pose)");
    if (const int status = parseProgramOptions(app, argc, argv); status >= 0) return status;
    if (options.inputs.empty() && !options.camera) return refuseUsage(app, "no INPUT given");
    if (!options.debugDir.empty()) {
        if (const std::string problem = debugDirectoryProblem(options.debugDir); !problem.empty())
            return refuseUsage(app, problem);
    }

    FrameScanner scanner(options);
    int status = 0;
    if (options.camera && !scanCamera(*options.camera, scanner)) {
        std::fprintf(stderr, "arscan: cannot open camera %d\n", *options.camera);
        status = 1;
    }
    for (const std::string& input : options.inputs) {
        if (scanner.outputFailed()) break;
        if (!scanFile(input, options.frames, scanner)) {
            std::fprintf(stderr, "arscan: cannot open %s\n", input.c_str());
            status = 1;
        }
    }
    scanner.printTimingSummary();
    if (scanner.debugWriteFailed() || scanner.refusedFrames()) status = 1;
    return finishOutput(app, status);
}
