// arscan: runs the viewer's per-frame detection over a video, a camera or image files and
// prints one JSON object per frame on standard output.
#include <arviewer/detector.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frame_detection.h"
#include "frame_scaling.h"
#include "job_queue.h"
#include "media_files.h"
#include "ordered_output.h"
#include "program_options.h"
#include "scan_entries.h"
#include "scene_option.h"
#include "trace_report.h"

namespace {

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
    "them, in its unit, others with --marker-side.\n"
    "--jobs N scans on N threads (default: the processors it may run on): the inputs, and the\n"
    "frames of a video, spread over them, with the lines, messages and status of --jobs 1 in\n"
    "the same order. A video with --pose stays on one thread; --debug and --timing scan on\n"
    "one.";

// Threads --jobs may ask for: far more than any machine's processors, few enough that a
// mistyped number does not start a thread for each frame.
constexpr int kMaxJobs = 1024;
// Frames a video's reader may hand to the other threads ahead of their scanning: enough that
// none waits for a frame, few enough that the decoded frames waiting stay a small memory.
constexpr size_t kHandedOutFramesPerThread = 2;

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
    int jobs = 1;
    int libraryThreads = 0;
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

// What one thread scans frames with: its own detector and, for a scan on one thread, the
// pictures and times of the detection stages. Each frame gives the pieces of text it writes.
class FrameScanner {
  public:
    explicit FrameScanner(const Options& options)
        : options_(options),
          frameNumber_(options.numberFrom),
          detector_(detectorOptions(options.detection, options.all)),
          trace_(!options.debugDir.empty()),
          timing_(stderr) {}

    // (Only a scan on one thread traces: it numbers the frames as the output does.)
    bool traced() const { return options_.timing || !options_.debugDir.empty(); }
    // Whether a debug image could not be written (said once on standard error).
    bool debugWriteFailed() const { return debugWriteFailed_; }
    void printTimingSummary() const { timing_.printSummary(); }

    // Before the first frame of each input: the markers followed in one are not those of the
    // next, even where the same ids stand in the same places.
    void startInput() { detector_.startInput(); }

    // One frame of the named source; time (seconds) is left out when negative. The first frame
    // of an input also has the warning about its size, if any.
    std::vector<OutputPiece> scan(const cv::Mat& frame, const std::string& source, double time,
                                  bool firstOfInput) {
        std::vector<OutputPiece> pieces;
        if (firstOfInput) {
            const std::string warning =
                cameraMismatchWarning("arscan", options_.detection, frame.size(), source);
            if (!warning.empty()) pieces.push_back(OutputPiece::warning(warning + "\n", source));
        }
        if (!arv::detail::fitsProcessingBounds(frame.size())) {
            ++frameNumber_;
            pieces.push_back(OutputPiece::frame(
                false,
                "arscan: frame too tall to process: " + std::to_string(frame.cols) + "x" +
                    std::to_string(frame.rows) + " (frame ",
                " of " + source + ")\n", source));
            return pieces;
        }
        std::vector<arv::Detection> found = detector_.detect(frame, traced() ? &trace_ : nullptr);
        if (options_.scene)
            measureInSceneUnits(*options_.scene, options_.detection.markerSide, found);
        report(frameNumber_++);
        const FrameMapping toFrame{
            frame.size(), {arv::detail::kProcessingWidth, arv::detail::scaledHeight(frame.size())}};
        Json markers = Json::array();
        for (const arv::Detection& marker : found)
            markers.push_back(options_.detection.mode == arv::DetectionMode::Robust
                                  ? robustEntry(marker, toFrame, options_.detection.pose)
                                  : contourEntry(marker, toFrame));
        Json line = {{"source", source}};
        if (time >= 0.0) line["time"] = rounded(time, kTimeScale);
        line["markers"] = markers;
        if (options_.scene)
            line["boards"] =
                boardEntries(*options_.scene, found,
                             arv::detail::cameraForFrame(options_.detection, frame.size()));
        // The frame's number goes first, when the line is written: {"frame":N,"source":...}
        pieces.push_back(
            OutputPiece::frame(true, "{\"frame\":", "," + line.dump().substr(1), source));
        return pieces;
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
    arv::Detector detector_;
    arv::DetectionTrace trace_;
    TimingReport timing_;
    bool debugWriteFailed_ = false;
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

// An input: the camera of --camera, or a file.
struct Input {
    std::optional<int> camera;
    std::string path;
    std::string source() const { return camera ? "camera:" + std::to_string(*camera) : path; }
};

// A scan over its inputs: their output, each thread's scanner, and the queue that spreads the
// frames of a video over the threads (none when one thread scans, or when a video's frames
// depend on the ones before it, as its poses do).
struct ScanRun {
    const Options& options;
    const std::vector<Input>& inputs;
    OrderedOutput& output;
    std::deque<FrameScanner>& scanners;
    JobQueue* frameQueue;
    bool sequential;    // one thread, which writes each frame's text as soon as it is scanned
    bool showProgress;  // on a terminal's standard error, unless the timing lines go there
};

// Scans one frame of an input on this thread, or hands it to another (handOut), with its
// progress after it.
void scanFrame(ScanRun& run, size_t thread, size_t input, cv::Mat frame, const std::string& source,
               double time, bool firstOfInput, std::optional<OutputPiece> progress, bool handOut) {
    const size_t slot = run.output.reserveFrame(input);
    const auto scan = [&run, input, slot, frame, source, time, firstOfInput,
                       progress](size_t scanner) {
        std::vector<OutputPiece> pieces =
            run.scanners[scanner].scan(frame, source, time, firstOfInput);
        if (progress) pieces.push_back(*progress);
        run.output.fillFrame(input, slot, std::move(pieces));
    };
    if (!handOut || !run.frameQueue || !run.frameQueue->handOut(scan)) scan(thread);
    if (run.sequential) run.output.writeReady();
}

// Every frame of an opened capture (at most limit of them), until the output fails; how many
// were read. None means the input is unreadable: the video library opens some unreadable
// files, such as text named like a picture, as a video that simply has no frames.
int scanVideo(ScanRun& run, size_t thread, size_t input, media::VideoCapture& capture, bool timed,
              int limit = std::numeric_limits<int>::max()) {
    const std::string source = run.inputs[input].source();
    const int total = std::min(limit, static_cast<int>(capture.get(cv::CAP_PROP_FRAME_COUNT)));
    int read = 0;
    // Each frame is decoded into a picture of its own: a frame handed out is still in use.
    for (cv::Mat frame; read < limit && !run.output.failed() && capture.read(frame);
         frame = cv::Mat()) {
        ++read;
        const double time = timed ? capture.get(cv::CAP_PROP_POS_MSEC) / 1000.0 : -1.0;
        std::optional<OutputPiece> progress;
        if (run.showProgress)
            progress = OutputPiece::message("\rframe " + std::to_string(read) + " of " +
                                            std::to_string(total));
        scanFrame(run, thread, input, frame, source, time, read == 1, progress, true);
    }
    return read;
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

// The frames read of an input: an image is one, scanned on this thread.
struct InputRead {
    int frames = 0;
    bool video = false;
};

InputRead readInput(ScanRun& run, size_t thread, size_t input) {
    const Input& in = run.inputs[input];
    if (in.camera) {
        media::VideoCapture camera(*in.camera);
        return {camera.isOpened() ? scanVideo(run, thread, input, camera, false) : 0, true};
    }
    if (media::haveImageReader(in.path)) {
        const cv::Mat image = media::imread(in.path, cv::IMREAD_COLOR);
        if (image.empty()) return {};
        scanFrame(run, thread, input, image, in.path, -1.0, true, std::nullopt, false);
        return {1, false};
    }
    const FrameRange frames =
        run.options.frames.value_or(FrameRange{0, std::numeric_limits<int>::max()});
    media::VideoCapture video(in.path, cv::CAP_FFMPEG);
    const bool found = video.isOpened() && skipTo(video, frames.first);
    return {found ? scanVideo(run, thread, input, video, true, frames.count) : 0, true};
}

// Scans one input on this thread (its frames perhaps spread over the others): each input
// starts afresh, and one that cannot be read is one line on standard error.
void scanInput(ScanRun& run, size_t thread, size_t input) {
    run.scanners[thread].startInput();
    const InputRead read = readInput(run, thread, input);
    std::vector<OutputPiece> after;
    if (read.frames > 0 && read.video && run.showProgress)
        after.push_back(OutputPiece::message("\n"));
    if (read.frames == 0) {
        const Input& in = run.inputs[input];
        const std::string what = in.camera ? "camera " + std::to_string(*in.camera) : in.path;
        after.push_back(OutputPiece::message("arscan: cannot open " + what + "\n", true));
    }
    run.output.finishInput(input, std::move(after));
    if (run.sequential) run.output.writeReady();
}

// The processors this process may run on.
int availableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof(cores), &cores) != 0) return 1;
    return std::max(1, CPU_COUNT(&cores));
}

// Scans every input on jobs threads, writing the text of each frame in the inputs' order as
// soon as all before it is written; whether a piece of text made the status 1.
bool scanAll(const Options& options, const std::vector<Input>& inputs, int jobs,
             std::deque<FrameScanner>& scanners) {
    OrderedOutput output(inputs.size(), options.numberFrom);
    for (int k = 0; k < jobs; ++k) scanners.emplace_back(options);
    ScanRun run{options,
                inputs,
                output,
                scanners,
                nullptr,
                jobs == 1,
                !options.timing && isatty(STDERR_FILENO)};
    if (run.sequential) {
        for (size_t input = 0; input < inputs.size() && !output.failed(); ++input)
            scanInput(run, 0, input);
        return output.sawFailure();
    }
    JobQueue queue(inputs.size(), kHandedOutFramesPerThread * jobs);
    if (!options.detection.pose) run.frameQueue = &queue;
    std::thread scanning([&] {
        queue.run(jobs, [&](size_t thread, size_t input) { scanInput(run, thread, input); });
    });
    if (!output.writeAll()) queue.stop();
    scanning.join();
    return output.sawFailure();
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
    options.jobs = std::min(availableCores(), kMaxJobs);
    app.add_option("--jobs", options.jobs,
                   "Scan on N threads: the inputs, and the frames of a video, spread over them, "
                   "the lines as one thread prints them (default: the processors it may use)")
        ->check(CLI::Range(1, kMaxJobs))
        ->type_name("N");
    addLibraryThreadsOption(app, options.libraryThreads, "the thread scanning it");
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

    cv::setNumThreads(options.libraryThreads);
    std::vector<Input> inputs;
    if (options.camera) inputs.push_back({options.camera, ""});
    for (const std::string& path : options.inputs) inputs.push_back({std::nullopt, path});
    // The stage pictures and times are each frame's as it is scanned, numbered as it is.
    const bool traced = options.timing || !options.debugDir.empty();
    std::deque<FrameScanner> scanners;
    int status = scanAll(options, inputs, traced ? 1 : options.jobs, scanners) ? 1 : 0;
    scanners.front().printTimingSummary();
    if (scanners.front().debugWriteFailed()) status = 1;
    return finishOutput(app, status);
}
