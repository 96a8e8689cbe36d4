// Quality harness: recall, wrong ids, corner errors and time per frame of the default mode, the
// robust mode and AprilTag 3 side by side, on scenes of printed markers over real photographs
// with known corners, and false ids on marker-free footage. One thread throughout.
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bench_detectors.h"
#include "bench_scenes.h"
#include "detection_scoring.h"
#include "negative_footage.h"
#include "wallpapers.h"

namespace {

const char kUsage[] =
    "Usage: bench_quality [--quick | --smoke] [--case NAME]... [--dump DIR] [--width W]\n"
    "Runs every detector on every case and prints one table of recall, wrong ids, corner\n"
    "errors and milliseconds per frame.\n"
    "  --quick      a twentieth of the markers and a few dozen marker-free frames\n"
    "  --smoke      one scene of each case and a few marker-free frames: a check that it\n"
    "               runs, whose figures mean nothing\n"
    "  --case NAME  only cases whose name contains NAME (repeatable); the marker-free\n"
    "               footage is the case \"no markers\"\n"
    "  --dump DIR   write the scenes of the cases run (PNG; tag twins as PGM), their truth and\n"
    "               every detector's findings to DIR/CASE/\n"
    "  --width W    the cases of 640x360 scenes (all but those with a camera of their own)\n"
    "               made W pixels wide instead (16:9), their sides and lens blur in\n"
    "               proportion, so that they look the same once scaled to 640 wide\n"
    "Our detectors' findings on \"mirrored, --mirror\" are in the frame flipped back.\n";

constexpr int kQuickShare = 20;
// Serves as the table's row name, as the text --case is matched against and, with its space made
// an underscore, as the dump folder.
constexpr const char* kNoMarkers = "no markers";

// An empty case list selects every case, and an empty dump directory turns dumping off.
struct Options {
    bool quick = false;
    bool smoke = false;
    std::vector<std::string> cases;
    std::string dumpDir;
    int width = 0;  // 0: every case at its own size
};

// Each option that takes a value also tests that one follows, so a trailing "--case" falls through
// to the last branch and is refused like an unknown word. An empty result makes main print the
// usage and exit with 2.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--quick") {
            options.quick = true;
        } else if (word == "--smoke") {
            options.smoke = true;
        } else if (word == "--case" && i + 1 < argc) {
            options.cases.push_back(argv[++i]);
        } else if (word == "--dump" && i + 1 < argc) {
            options.dumpDir = argv[++i];
        } else if (word == "--width" && i + 1 < argc && std::atoi(argv[i + 1]) >= 64) {
            // The condition above has already refused widths below 64, and with them text that is
            // not a number, which atoi turns into 0.
            options.width = std::atoi(argv[++i]);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// One matching part is enough, and a part may match several cases: "tilt" selects both "tilt 70"
// and "tilt 75-85".
bool selected(const Options& options, const std::string& name) {
    if (options.cases.empty()) return true;
    for (const std::string& part : options.cases)
        if (name.find(part) != std::string::npos) return true;
    return false;
}

// The case made at the given width where its scenes are 640x360 through the usual camera: what
// is in pixels of the scene scales with it.
QualityCase atWidth(QualityCase quality, int width) {
    SceneRanges& r = quality.ranges;
    // Cases with a frame size of their own, such as "320x240", come back unchanged, and so does
    // one with its own camera, whose matrix belongs to its present size.
    if (width == 0 || r.size != cv::Size(640, 360) || r.camera) return quality;
    const double scale = width / 640.0;
    // At width 1280 the scale is 2: the scenes become 1280x720 and sides of 28 to 56 px become 56
    // to 112 px.
    r.size = {width, cvRound(360 * scale)};
    const auto scaled = [scale](ValueRange range) {
        return ValueRange{range.low * scale, range.high * scale};
    };
    r.side = scaled(r.side);
    r.blur = scaled(r.blur);
    // The optional ranges are scaled only where set, so that a case does not gain an effect it was
    // made without.
    if (r.edgePaper) r.edgePaper = scaled(*r.edgePaper);
    if (r.motionBlur) r.motionBlur = scaled(*r.motionBlur);
    return quality;
}

using Clock = std::chrono::steady_clock;

// The clock is a steady one, so a change of the system time during a long run does not distort the
// figures.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Only the detector's own call lies between the two clock readings. Scene making, scoring and
// dumping stay outside, so --dump does not count towards milliseconds per frame.
std::vector<Found> timedFind(const BenchDetector& detector, const cv::Mat& frame, Tally& tally) {
    const Clock::time_point start = Clock::now();
    std::vector<Found> found = detector.find(frame);
    tally.seconds += secondsSince(start);
    return found;
}

// Where a case's files go when dumping, or nothing.
std::optional<std::string> dumpDirFor(const Options& options, const std::string& caseName) {
    if (options.dumpDir.empty()) return std::nullopt;
    std::string folder = caseName;
    // Letters, digits and hyphens stay and the rest become underscores, so "mirrored, --mirror"
    // gives the folder "mirrored__--mirror". The cast is needed because isalnum is undefined for
    // negative char values.
    for (char& c : folder)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    const std::string dir = options.dumpDir + "/" + folder;
    // A folder that already exists is no error, so a second run writes into the same place.
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes one line per detection, marked correct or wrong, then one per true marker left unfound.
// The score's flags are looked up by position, so it must come from scoring exactly these truth
// and found lists.
void writeFindings(std::ostream& out, const std::string& stem, const BenchDetector& detector,
                   const std::vector<TrueMarker>& truth, const std::vector<Found>& found,
                   const FrameScore& score) {
    for (size_t i = 0; i < found.size(); ++i) {
        out << stem << ' ' << detector.key << (score.detectionCorrect[i] ? " correct " : " wrong ")
            << found[i].id << " corners";
        for (const cv::Point2f& p : found[i].corners) out << ' ' << p.x << ' ' << p.y;
        out << '\n';
    }
    for (size_t i = 0; i < truth.size(); ++i)
        if (!score.truthFound[i])
            out << stem << ' ' << detector.key << " missed " << truth[i].id << '\n';
}

// One line of the table. Its tallies stand in the order of the detectors, which the header, the
// row printing and the closing time sums all rely on.
struct Row {
    std::string name;
    long count = 0;  // true markers, or frames for the marker-free footage
    bool markerFree = false;
    std::vector<Tally> tallies;
};

// Renders scenes one after another and runs every detector on each before the next is made, so all
// columns are measured on the same scenes. The time spent rendering goes to sceneSeconds, apart
// from the detectors' tallies.
Row runCase(const QualityCase& quality, const Options& options, const Wallpapers& wallpapers,
            std::vector<BenchDetector>& detectors, double& sceneSeconds) {
    Row row{quality.name, 0, false, std::vector<Tally>(detectors.size())};
    // --smoke wins when both are given. With --quick, a case of 400 markers stops at 20; with
    // --smoke, a target of one marker is met by the first scene that holds any.
    const long wanted = options.smoke   ? 1
                        : options.quick ? quality.markers / kQuickShare
                                        : quality.markers;
    const std::optional<std::string> dump = dumpDirFor(options, quality.name);
    // Without --dump both streams stay unopened, and each write below is guarded by the same test.
    std::ofstream truthFile, findingsFile;
    if (dump) {
        truthFile.open(*dump + "/truth.txt");
        findingsFile.open(*dump + "/findings.txt");
    }
    // The target is in markers but scenes are taken whole, so the printed count may exceed it. The
    // index also picks the scene's seed, so a repeated run gets the same scenes.
    for (int index = 0; row.count < wanted; ++index) {
        const Clock::time_point start = Clock::now();
        const BenchScene scene = makeBenchScene(quality, index, wallpapers);
        sceneSeconds += secondsSince(start);
        row.count += static_cast<long>(scene.truth.size());
        char stem[32];
        std::snprintf(stem, sizeof stem, "scene_%04d", index);
        if (dump) writeSceneFiles(*dump, stem, scene, truthFile);
        // Our detectors told to flip the frame back report in the frame as rendered.
        const std::vector<TrueMarker> ours =
            quality.detectorsMirror ? mirroredTruth(scene.truth) : scene.truth;
        for (size_t d = 0; d < detectors.size(); ++d) {
            // Tag readers get the twin frame, with tags printed in the same places, and its own
            // ids as truth; giving them the markers' frame would count everything as missed.
            const bool tags = detectors[d].readsTags;
            const std::vector<TrueMarker>& truth = tags ? scene.tagTruth : ours;
            const std::vector<Found> found =
                timedFind(detectors[d], tags ? scene.tagFrame : scene.frame, row.tallies[d]);
            // Adds this frame's counts and corner errors to the tally and returns the verdict for
            // each item, which only the dump uses. The case's own side limit decides which
            // markers' corner errors count.
            const FrameScore score = scoreFrame(truth, found, detectors[d].order, row.tallies[d],
                                                quality.cornerErrorMinSide);
            if (dump) writeFindings(findingsFile, stem, detectors[d], truth, found, score);
        }
    }
    return row;
}

// Every id reported on marker-free footage is false: the wrong column counts them.
Row runMarkerFree(const Options& options, std::vector<BenchDetector>& detectors) {
    Row row{kNoMarkers, 0, true, std::vector<Tally>(detectors.size())};
    FootagePlan plan;
    plan.videoDir = BENCH_FOOTAGE_DIR "/marker-free";
    plan.videoScript = BENCH_FOOTAGE_SCRIPT;
    // The smoke block comes second, so with both options its still counts replace the divided
    // ones.
    if (options.quick) {
        plan.stills640 /= kQuickShare;
        plan.stills720 /= kQuickShare;
        plan.videos = 2;
    }
    if (options.smoke) {
        plan.stills640 = plan.stills720 = 1;
        plan.perPackage = 1;
        plan.videoFrames = 2;
        // A directory of its own keeps the shortened smoke footage apart from the footage of full
        // runs.
        plan.videoDir += "-smoke";
    }
    // When dumping, each frame where some detector reports an id, with what it reported.
    const std::optional<std::string> dump = dumpDirFor(options, kNoMarkers);
    std::ofstream findingsFile;
    if (dump) findingsFile.open(*dump + "/findings.txt");
    long index = 0;
    row.count = forEachMarkerFreeFrame(plan, [&](const cv::Mat& frame) {
        char stem[32];
        // The index advances on every frame, reported on or not, so a dumped file's number is its
        // place in the footage rather than among the dumped frames.
        std::snprintf(stem, sizeof stem, "frame_%05ld", index++);
        for (size_t d = 0; d < detectors.size(); ++d) {
            const std::vector<Found> found = timedFind(detectors[d], frame, row.tallies[d]);
            // With an empty truth no detection can match, so each one lands in the wrong count.
            const FrameScore score = scoreFrame({}, found, detectors[d].order, row.tallies[d]);
            if (!dump || found.empty()) continue;
            // When several detectors report on one frame, the same image is written again under
            // the same name, leaving one file for all their lines.
            cv::imwrite(*dump + "/" + stem + ".png", frame);
            writeFindings(findingsFile, stem, detectors[d], {}, found, score);
        }
    });
    return row;
}

// The format must take exactly one double. NaN, which stands for a figure that does not apply,
// prints as "-".
std::string formatted(const char* format, double value) {
    if (std::isnan(value)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void printHeader(const std::vector<BenchDetector>& detectors) {
    std::printf("%-18s %7s", "", "");
    // The width of 35 is that of the five columns below it: 7 for recall, four times 6 for the
    // others and 4 spaces between. Changing a column means changing this too.
    for (const BenchDetector& d : detectors) std::printf(" | %-35s", d.name.c_str());
    std::printf("\n%-18s %7s", "case", "markers");
    for (size_t d = 0; d < detectors.size(); ++d)
        std::printf(" | %7s %6s %6s %6s %6s", "recall", "wrong", "c50", "c95", "ms");
    std::printf("\n");
}

void printRow(const Row& row) {
    std::printf("%-18s %7ld", row.name.c_str(), row.count);
    for (const Tally& t : row.tallies) {
        // Marker-free rows have no recall to give, so NaN prints as "-". Elsewhere 380 found of
        // 400 gives 95.0%, and the lower bound of 1 avoids a division by zero.
        const double recall = row.markerFree ? NAN : 100.0 * t.found / std::max(1L, t.markers);
        std::printf(" | %7s %6ld %6s %6s %6.2f", formatted("%.1f%%", recall).c_str(), t.wrong,
                    formatted("%.2f", percentile(t.cornerErrors, 0.5)).c_str(),
                    formatted("%.2f", percentile(t.cornerErrors, 0.95)).c_str(),
                    1000.0 * t.seconds / std::max(1L, t.frames));
    }
    std::printf("\n");
    // Flushed so that each finished case shows at once even when the output goes to a pipe or a
    // file; a full run takes long.
    std::fflush(stdout);
}

void printLegend(const std::vector<BenchDetector>& detectors) {
    std::printf(
        "\nrecall: true markers found with their id, centre within max(2 px, 10 %% of the side).\n"
        "wrong: detections matching no true marker with their id; on \"%s\" (the markers\n"
        "  column counts frames there) every id reported is false.\n"
        "c50, c95: median and 95th percentile corner error, px of the 640-wide frame, markers of\n"
        "  side >= %.0f px (every marker of \"320x240\"); the robust mode's corners in its "
        "printed\n"
        "  order, the others' in their best cyclic order.\n"
        "ms: per frame, from the source frame (scaling and grey conversion included) to the ids.\n",
        kNoMarkers, kCornerErrorMinSide);
    for (const BenchDetector& d : detectors)
        if (!d.setup.empty()) std::printf("%s: %s.\n", d.name.c_str(), d.setup.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const Clock::time_point start = Clock::now();
    cv::setNumThreads(1);
    const Wallpapers wallpapers;
    if (wallpapers.empty()) {
        std::printf(
            "bench_quality: no wallpaper photographs installed "
            "(plasma-workspace-wallpapers); nothing to measure\n");
        return 0;
    }
    std::vector<BenchDetector> detectors = benchDetectors();
    // The same detectors set to flip the frame back. Their results go under the headings of the
    // plain list, so both lists must have the same length and order.
    std::vector<BenchDetector> mirroring = benchDetectors(true);
    printHeader(detectors);
    double sceneSeconds = 0.0;
    std::vector<Row> rows;
    for (const QualityCase& quality : qualityCases()) {
        if (!selected(*options, quality.name)) continue;
        // The width is applied here, so the marker-free footage below is not affected by --width.
        rows.push_back(runCase(atWidth(quality, options->width), *options, wallpapers,
                               quality.detectorsMirror ? mirroring : detectors, sceneSeconds));
        printRow(rows.back());
    }
    if (selected(*options, kNoMarkers)) {
        rows.push_back(runMarkerFree(*options, detectors));
        printRow(rows.back());
    }
    printLegend(detectors);

    std::printf("\nwall clock: %.1f s in all, %.1f s making scenes", secondsSince(start),
                sceneSeconds);
    for (size_t d = 0; d < detectors.size(); ++d) {
        double seconds = 0.0;
        // Sums a detector's time over every row by position, including the case run with the
        // mirroring list.
        for (const Row& row : rows) seconds += row.tallies[d].seconds;
        std::printf(", %.1f s in %s", seconds, detectors[d].name.c_str());
    }
    std::printf("\n");
    return 0;
}
