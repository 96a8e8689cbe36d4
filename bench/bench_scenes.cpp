/*
 * Defines the benchmark cases as ranges of scene conditions and renders their scenes. A scene is
 * fixed by its case's seed and its index: they seed one generator, which picks a crop of a
 * photograph and the seed of a plan, and the plan gives both the picture and its truth. Where
 * AprilTag is built in, the same background and plan are rendered a second time with tags in place
 * of the markers, so both kinds of detector face equal conditions. Mirrored cases flip the
 * finished frames and truths afterwards. Case lists are built once and shared by reference.
 */
#include "bench_scenes.h"

#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#ifdef AR_HAVE_APRILTAG
#include "apriltag_peer.h"

using namespace arv;
#endif

namespace {

constexpr ValueRange kLargeSides{48.0, 120.0};

// Pixels of a frame scaled to 640 wide, in pixels of a frame of the given size.
ValueRange scaledFrom640(ValueRange range, cv::Size size) {
    // At 1920 wide the scale is 3, so sides of 12 to 16 px become 36 to 48; at 320 wide, 20 to 28
    // become 10 to 14.
    const double scale = size.width / 640.0;
    return {range.low * scale, range.high * scale};
}

// A camera of short focal length (a field of view 90 degrees wide), for markers held close.
cv::Matx33d nearCamera(cv::Size size) {
    // Half the width as focal length puts the frame's sides 45 degrees off the axis. The principal
    // point is (size - 1) / 2 because pixel centres lie at whole coordinates: 319.5 for a width of
    // 640.
    const double focal = size.width / 2.0;
    return {focal, 0, (size.width - 1) / 2.0, 0, focal, (size.height - 1) / 2.0, 0, 0, 1};
}

// The light, the hands, the camera and the framing of a real desk.
void addDeskCases(std::vector<QualityCase>& cases) {
    auto add = [&cases](const std::string& name, auto adjust) {
        // The seed is the case's place in the list, which continues the one makeCases began.
        // Inserting a case ahead of others therefore changes their scenes and figures; appending
        // does not.
        QualityCase c{name, SceneRanges{}, 400, cases.size() + 1};
        c.ranges.side = kLargeSides;
        adjust(c.ranges);
        cases.push_back(c);
    };
    add("glare", [](SceneRanges& r) { r.glareSigma = {0.07, 0.18}; });
    add("gradient", [](SceneRanges& r) { r.gradientDimmed = {0.2, 0.5}; });
    add("shadow", [](SceneRanges& r) { r.shadowDimmed = {0.3, 0.7}; });
    add("tilt 75-85", [](SceneRanges& r) { r.tiltDegrees = {75.0, 85.0}; });
    add("perspective", [](SceneRanges& r) {
        r.camera = nearCamera(r.size);
        r.side = {90.0, 170.0};
        r.tiltDegrees = {0.0, 70.0};
        r.farToNearSide = {0.6, 0.8};
    });
    add("frame edge", [](SceneRanges& r) { r.edgePaper = {0.0, 1.5}; });
    add("frame cut", [](SceneRanges& r) { r.cutShare = {0.02, 0.16}; });
    add("finger edge", [](SceneRanges& r) { r.finger = FingerRanges{false}; });
    add("finger corner", [](SceneRanges& r) { r.finger = FingerRanges{true}; });
    add("1080p 12-16", [](SceneRanges& r) {
        r.size = {1920, 1080};
        r.side = scaledFrom640({12.0, 16.0}, r.size);
    });
    add("motion blur", [](SceneRanges& r) { r.motionBlur = {5.0, 15.0}; });
    add("320x240", [](SceneRanges& r) {
        r.size = {320, 240};
        r.side = scaledFrom640({20.0, 28.0}, r.size);
    });
    cases.back().cornerErrorMinSide = 0.0;  // the corners of small markers from a coarse source
    // One set of scenes, read both ways.
    add("mirrored", [](SceneRanges& r) { r.side = {28.0, 56.0}; });
    cases.back().mirrored = true;
    // The copy keeps the seed as well as the ranges, so both cases render identical scenes and
    // differ only in how our detectors read them.
    cases.push_back(cases.back());
    cases.back().name = "mirrored, --mirror";
    cases.back().detectorsMirror = true;
}

std::vector<QualityCase> makeCases() {
    std::vector<QualityCase> cases;
    auto add = [&cases](const std::string& name, int markers, auto adjust) {
        QualityCase c{name, SceneRanges{}, markers, cases.size() + 1};
        adjust(c.ranges);
        cases.push_back(c);
    };
    add("sides 16-28", 1000, [](SceneRanges& r) { r.side = {16.0, 28.0}; });
    add("sides 28-56", 400, [](SceneRanges& r) { r.side = {28.0, 56.0}; });
    add("tilt 70", 400, [](SceneRanges& r) {
        r.side = kLargeSides;
        r.tiltDegrees = {0.0, 70.0};
    });
    add("blur 2.5", 400, [](SceneRanges& r) {
        r.side = kLargeSides;
        r.blur = {0.0, 2.5};
    });
    add("noise 20", 400, [](SceneRanges& r) {
        r.side = kLargeSides;
        r.noise = {20.0, 20.0};
    });
    add("contrast", 400, [](SceneRanges& r) {
        r.side = kLargeSides;
        r.contrast = {0.25, 1.0};
        r.brightness = {-50.0, 50.0};
    });
    add("dark ground", 400, [](SceneRanges& r) {
        r.side = {30.0, 60.0};
        r.backgroundLevel = {0.1, 0.3};
    });
    add("1080p source", 400, [](SceneRanges& r) {
        r.size = {1920, 1080};
        r.side = {48.0, 100.0};
    });
    addDeskCases(cases);
    return cases;
}

// Gives each pair of stream and index a repeatable seed. Neighbouring indices differ by 1 and
// streams by a large multiple; the product may wrap, which is well defined for unsigned numbers.
uint64_t sceneSeed(uint64_t stream, int index) {
    return stream * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(index) + 1;
}

// The generator's draws are used in a fixed order: crop, plan, then tag ids. An extra draw before
// the plan would change every scene for the same seed.
BenchScene makeScene(const SceneRanges& ranges, uint64_t seed, const Wallpapers& wallpapers) {
    cv::RNG rng(seed);
    const cv::Mat background = wallpapers.randomCrop(ranges.size, rng);
    BenchScene scene;
    scene.plan = planScene(ranges, rng.next());
    scene.frame = renderScene(background, scene.plan, markerPrints(scene.plan));
    scene.truth = sceneTruth(scene.plan);
#ifdef AR_HAVE_APRILTAG
    std::vector<PrintedSquare> tags;
    // The tags inherit places and corners from the markers' truth; only the ids are replaced
    // below.
    scene.tagTruth = scene.truth;
    for (TrueMarker& marker : scene.tagTruth) {
        // Draws again while the id occurs more than once, the marker itself being one occurrence.
        // Markers not yet reached still hold their old ids, which are avoided too, so the finished
        // ids are all different.
        do {
            marker.id = rng.uniform(0, kTag36h11Count);
        } while (std::count_if(scene.tagTruth.begin(), scene.tagTruth.end(),
                               [&](const TrueMarker& m) { return m.id == marker.id; }) > 1);
        tags.push_back(printedTag36h11(marker.id));
    }
    scene.tagFrame = renderScene(background, scene.plan, tags);
#endif
    return scene;
}

// Flips left to right, picture and truth together, since corners left unflipped would no longer
// match the frame. Without a tag frame the work ends after the markers' half.
void mirror(BenchScene& scene) {
    cv::flip(scene.frame, scene.frame, 1);
    scene.truth = mirroredTruth(scene.truth);
    if (scene.tagFrame.empty()) return;
    cv::flip(scene.tagFrame, scene.tagFrame, 1);
    scene.tagTruth = mirroredTruth(scene.tagTruth);
}

}  // namespace

const std::vector<QualityCase>& qualityCases() {
    static const std::vector<QualityCase> cases = makeCases();
    return cases;
}

// For focal length 1400 and 1280x720 the principal point is (639.5, 359.5), the middle of the
// pixel grid.
CameraModel centredPinhole(double focal, cv::Size imageSize) {
    CameraModel camera;
    camera.imageSize = imageSize;
    camera.cameraMatrix = {
        focal, 0, (imageSize.width - 1) / 2.0, 0, focal, (imageSize.height - 1) / 2.0, 0, 0, 1};
    return camera;
}

CameraModel poseCamera() { return centredPinhole(1400, {1280, 720}); }

// The scenes take size and matrix from poseCamera, the same source the pose harnesses hand to
// their detectors; a different camera here would show up as pose error.
const QualityCase& poseCase() {
    static const QualityCase scenes = [] {
        const CameraModel camera = poseCamera();
        QualityCase c{"poses", SceneRanges{}, 600, 0x9053};
        c.ranges.size = camera.imageSize;
        c.ranges.camera = camera.cameraMatrix;
        c.ranges.side = {60.0, 240.0};
        c.ranges.tiltDegrees = {0.0, 60.0};
        c.ranges.blur = {0.3, 1.0};
        c.ranges.noise = {1.0, 4.0};
        c.ranges.minMarkers = 3;
        c.ranges.maxMarkers = 6;
        c.ranges.orientableOnly = true;
        return c;
    }();
    return scenes;
}

BenchScene makeBenchScene(const QualityCase& quality, int index, const Wallpapers& wallpapers) {
    BenchScene scene = makeScene(quality.ranges, sceneSeed(quality.seed, index), wallpapers);
    if (quality.mirrored) mirror(scene);
    return scene;
}

// Sides grow with the frame, 56 to 112 px at 1280 wide, so markers fill the same share at each
// size. The stream depends on the width and starts above 1000, clear of the small seeds of the
// quality cases.
BenchScene makeSpeedScene(cv::Size size, int index, const Wallpapers& wallpapers) {
    SceneRanges ranges;
    const double scale = size.width / 640.0;
    ranges.size = size;
    ranges.side = {28.0 * scale, 56.0 * scale};
    return makeScene(ranges, sceneSeed(1000 + size.width, index), wallpapers);
}

// Writes the frame, the tag twin as a grey PGM if there is one, and a truth line per marker. Both
// truths are read at the same position, and a tag id of -1 means no twin was rendered.
void writeSceneFiles(const std::string& dir, const std::string& stem, const BenchScene& scene,
                     std::ostream& truth) {
    cv::imwrite(dir + "/" + stem + ".png", scene.frame);
    if (!scene.tagFrame.empty()) {
        cv::Mat gray;
        cv::cvtColor(scene.tagFrame, gray, cv::COLOR_BGR2GRAY);
        cv::imwrite(dir + "/" + stem + ".pgm", gray);
    }
    for (size_t i = 0; i < scene.truth.size(); ++i) {
        const TrueMarker& t = scene.truth[i];
        truth << stem << " id " << t.id << " tag "
              << (scene.tagTruth.empty() ? -1 : scene.tagTruth[i].id) << " corners";
        for (const cv::Point2f& p : t.corners) truth << ' ' << p.x << ' ' << p.y;
        truth << " centre " << t.centre.x << ' ' << t.centre.y << " side " << t.side << '\n';
    }
}
