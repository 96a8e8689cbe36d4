/*
 * Registers shared options on a CLI11 app, runs the parse and turns its outcome into exit
 * statuses. Options write into the caller's variables, by reference, while parseProgramOptions
 * runs, so these must outlive the parse and are settled only once it returns -1. Output has its
 * own path afterwards: writeOutputLine reports a failed line at once, and finishOutput has the
 * last word on the status.
 */
#include "program_options.h"

#include <arviewer/version.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/core/utils/logger.hpp>

std::string positiveNumber(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod must consume something and stop at the terminator: "" and "5cm" fail here, "1e3"
    // passes. NaN fails value > 0, and "inf" or an overflowing "1e999" fails isfinite.
    const bool ok = end != text.c_str() && *end == '\0' && value > 0 && std::isfinite(value);
    return ok ? std::string() : "needs a positive number, not " + text;
}

void silenceLibraryWarnings() {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    // The final 0 tells setenv not to overwrite, which is what preserves a value already in the
    // environment.
    setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 0);  // the decoder's own quiet level
}

arv::DetectorOptions detectorOptions(const arv::detail::DetectionOptions& options,
                                     bool includeUnread) {
    // Copied field by field: an option added to both structs needs its own line here, or it
    // silently keeps DetectorOptions' default.
    arv::DetectorOptions detector;
    detector.mode = options.mode;
    detector.pose = options.pose;
    detector.camera = options.camera;
    detector.markerSide = options.markerSide;
    detector.mirror = options.mirror;
    detector.smooth = options.smooth;
    detector.includeUnread = includeUnread;
    return detector;
}

// The flags only ever switch things on, never back, so --robust, --pose and --smooth may come in
// any order or combination with the same result.
void addDetectionOptions(CLI::App& app, arv::detail::DetectionOptions& options) {
    app.add_flag_function(
        "--robust", [&options](std::int64_t) { options.mode = arv::DetectionMode::Robust; },
        "Find small, distant and steep markers too, refuse whatever is not clearly a marker, "
        "and give sub-pixel corners from each marker's printed top-left corner");
    app.add_flag_function(
        "--pose",
        [&options](std::int64_t) {
            options.mode = arv::DetectionMode::Robust;
            options.pose = true;
        },
        "Also each marker's pose in the camera's frame (implies --robust)");
    app.add_flag_function(
        "--smooth",
        [&options](std::int64_t) {
            // Repeats what --pose sets, since the callbacks do not call each other; --smooth alone
            // must leave all three fields set.
            options.mode = arv::DetectionMode::Robust;
            options.pose = options.smooth = true;
        },
        "Filter each marker's pose over the frames, steady while it lies still and following "
        "it when it moves, for drawing on it (implies --pose)");
    app.add_option_function<std::string>(
           "--camera-file",
           [&options](const std::string& path) {
               // Read into a local first, so a refused file leaves options.camera untouched. The
               // problem text travels in the exception to parseProgramOptions, which prints it.
               // Naming a camera does not switch poses on.
               arv::CameraModel camera;
               std::string problem;
               if (!arv::readCameraFile(path, camera, problem)) throw CLI::ValidationError(problem);
               options.camera = camera;
           },
           "The camera's intrinsics, as arcalibrate or OpenCV's calibration sample writes them "
           "(YAML, XML or JSON, gzipped or not; without it the poses use a guess: focal length "
           "equal to the image width). With --pose, frames of another aspect ratio than its "
           "images are warned of on standard error, once an input")
        ->type_name("FILE");
    app.add_flag("--mirror", options.mirror,
                 "Flip each frame left to right first, for a mirrored source such as a selfie "
                 "camera (a mirrored marker reads as another valid id without it)");
    // CLI11 runs the check on the typed text before converting it, and a non-empty answer refuses
    // the option.
    app.add_option("--marker-side", options.markerSide,
                   "Side of a marker's black square, in the unit poses are given in (default 1)")
        ->check(positiveNumber, "LENGTH > 0")
        ->type_name("LENGTH");
}

std::string cameraMismatchWarning(const std::string& program,
                                  const arv::detail::DetectionOptions& options, cv::Size frameSize,
                                  const std::string& source) {
    // Without poses the camera's shape has no effect worth a warning; the test for a camera also
    // guards the dereference below.
    if (!options.pose || !options.camera) return "";
    const std::string mismatch = arv::detail::aspectRatioMismatch(*options.camera, frameSize);
    if (mismatch.empty()) return "";
    return program + ": warning: --camera-file with " + source + ": " + mismatch;
}

// Keeps no record of earlier calls: a caller that wants one warning for each input has to call it
// once for each.
void warnOfCameraMismatch(const std::string& program, const arv::detail::DetectionOptions& options,
                          cv::Size frameSize, const std::string& source) {
    const std::string warning = cameraMismatchWarning(program, options, frameSize, source);
    if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
}

// When the option is absent, threads keeps whatever the caller put there, so the default of 0 that
// the help promises has to be the caller's initial value.
void addLibraryThreadsOption(CLI::App& app, int& threads, const std::string& onThread) {
    app.add_option("--threads", threads,
                   "Worker threads the image library may use for each frame (default 0: all on " +
                       onThread + ")")
        ->check(CLI::NonNegativeNumber)
        ->type_name("N");
}

// As with the threads, the default of 1 is only text here; the caller's variable must start with
// it.
void addCameraOption(CLI::App& app, int& camera) {
    app.add_option("--camera", camera, "Capture device to read, by its index (default 1)")
        ->check(CLI::NonNegativeNumber)
        ->type_name("N");
}

// Leaves camera as it was unless the option is given, so an optional that starts empty tells "no
// camera named" from device 0.
void addCameraOption(CLI::App& app, std::optional<int>& camera) {
    app.add_option_function<int>(
           "--camera", [&camera](int index) { camera = index; },
           "Capture device to read, by its index")
        ->check(CLI::NonNegativeNumber)
        ->type_name("N");
}

// Flushing each line makes a write error show up with the line that met it, instead of at some
// later one. The chain stops at the first failure.
bool writeOutputLine(const std::string& line) {
    return std::fputs(line.c_str(), stdout) >= 0 && std::fputc('\n', stdout) != EOF &&
           std::fflush(stdout) == 0;
}

int finishOutput(const CLI::App& app, int status) {
    // The flush brings out errors still hidden in the buffer; ferror remembers an earlier failed
    // write even when this flush succeeds. Either one replaces the given status, whatever it was.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", app.get_name().c_str(),
                 std::strerror(errno));
    return 1;
}

int refuseUsage(const CLI::App& app, const std::string& problem) {
    std::fprintf(stderr, "%s: %s (see --help)\n", app.get_name().c_str(), problem.c_str());
    return 2;
}

int parseProgramOptions(CLI::App& app, int argc, char** argv) {
    silenceLibraryWarnings();
    app.set_version_flag("--version", app.get_name() + " " + ARVIEWER_VERSION_STRING,
                         "Print the program's name and version and end");
    try {
        // CLI11's help and version exceptions derive from ParseError, so their handlers must stay
        // ahead of the general one; otherwise --help would end as a usage error with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        // what() carries the text given to set_version_flag above.
        std::puts(version.what());
        return 0;
    } catch (const CLI::ParseError& error) {
        return refuseUsage(app, error.what());
    }
    // Zero already means "end now, successfully", so going on needs a value outside the exit
    // statuses.
    return -1;
}
