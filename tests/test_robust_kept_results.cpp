// The robust mode's ids, corners and poses on a table of printed scenes, against those kept in
// robust_kept_results.txt: work done faster must come out the same (ids and their order
// identical, corners within a hundredth of a pixel, rotations within a thousandth of a degree,
// translations within a hundred-thousandth of the distance). Each scene goes through one
// detection twice, so that the second frame's poses follow their tracks as a video's do.
// With ARV_WRITE_KEPT_RESULTS set, the test writes the file from the code as it is instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "frame_detection.h"
#include "rotations.h"
#include "support/printed_scenes.h"

using namespace arv;
using namespace arv::detail;

namespace {

constexpr double kCornerTolerance = 0.01;       // pixels of the processing frame
constexpr double kRotationTolerance = 0.001;    // degrees
constexpr double kTranslationTolerance = 1e-5;  // of the distance
constexpr int kFramesPerScene = 2;

// A grid of markers of random size, turn and lean over a textured background: small ones whose
// edges the blur spreads, large ones, some leaning away, some cut by the frame's edge.
struct Scene {
    uint64_t seed;
    cv::Size size;
    int columns, rows;
    float minSide, maxSide;  // of the black square, a share of a grid cell's height
    float offset;            // the grid moved by this share of a cell, to cut markers at the edge
    double blur;
};

const Scene kScenes[] = {
    {11, {640, 360}, 6, 3, 0.35f, 0.7f, 0.0f, 0.7},
    {12, {640, 360}, 8, 4, 0.3f, 0.6f, 0.4f, 1.0},
    {13, {1280, 720}, 6, 3, 0.3f, 0.7f, 0.0f, 0.9},
    {14, {1280, 720}, 5, 3, 0.4f, 0.75f, 0.3f, 1.4},
    {15, {1920, 1080}, 8, 4, 0.25f, 0.6f, 0.0f, 1.1},
    {16, {1920, 1080}, 10, 6, 0.2f, 0.5f, 0.2f, 0.8},
};

cv::Mat sceneFrame(const Scene& scene) {
    cv::RNG rng(scene.seed);
    cv::Mat frame = texturedBackground(scene.seed, 140.0, scene.size);
    const float cellWidth = static_cast<float>(scene.size.width) / scene.columns;
    const float cellHeight = static_cast<float>(scene.size.height) / scene.rows;
    for (int row = 0; row < scene.rows; ++row) {
        for (int column = 0; column < scene.columns; ++column) {
            const float side = cellHeight * rng.uniform(scene.minSide, scene.maxSide);
            const cv::Point2f centre((column + 0.5f + scene.offset) * cellWidth,
                                     (row + 0.5f + scene.offset) * cellHeight);
            const float lean = rng.uniform(0.0f, 1.0f) < 0.3f ? rng.uniform(0.7f, 0.95f) : 1.0f;
            // Drawn one by one: the order a call's arguments are worked out in is the
            // compiler's, so draws inside one call would give other scenes with another compiler.
            const float turn = rng.uniform(0.0f, 360.0f);
            const int id = rng.uniform(0, 1000);
            pasteOnBorder(frame, printedMarker(id), borderCorners(centre, side, turn, lean));
        }
    }
    cv::Mat colour;
    cv::cvtColor(photograph(frame, scene.blur), colour, cv::COLOR_GRAY2BGR);
    return colour;
}

// One marker found: its id, corners and pose (zeros for none), one line of the file.
struct Kept {
    int id = -1;
    Quad corners;
    bool posed = false;
    cv::Vec3d rvec, tvec;
};

std::vector<std::vector<Kept>> detectAll() {
    std::vector<std::vector<Kept>> frames;
    DetectionOptions options{DetectionMode::Robust};
    options.pose = true;
    for (const Scene& scene : kScenes) {
        const cv::Mat frame = sceneFrame(scene);
        FrameDetection result;
        for (int f = 0; f < kFramesPerScene; ++f) {
            findMarkersInFrame(frame, options, result);
            std::vector<Kept>& kept = frames.emplace_back();
            for (size_t i = 0; i < result.oriented.size(); ++i) {
                Kept& k = kept.emplace_back();
                k.id = result.oriented[i].id;
                k.corners = result.oriented[i].corners;
                if (result.poses[i])
                    k.posed = true, k.rvec = result.poses[i]->rvec, k.tvec = result.poses[i]->tvec;
            }
        }
    }
    return frames;
}

std::string keptPath() { return KEPT_RESULTS_FILE; }

void write(const std::vector<std::vector<Kept>>& frames) {
    std::ofstream out(keptPath());
    out << std::setprecision(17);
    for (size_t f = 0; f < frames.size(); ++f) {
        for (const Kept& k : frames[f]) {
            out << f << ' ' << k.id;
            for (const cv::Point2f& p : k.corners) out << ' ' << p.x << ' ' << p.y;
            out << ' ' << k.posed;
            for (int i = 0; i < 3; ++i) out << ' ' << k.rvec[i];
            for (int i = 0; i < 3; ++i) out << ' ' << k.tvec[i];
            out << '\n';
        }
    }
}

std::vector<std::vector<Kept>> read(size_t frameCount) {
    std::vector<std::vector<Kept>> frames(frameCount);
    std::ifstream in(keptPath());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        size_t f;
        Kept k;
        fields >> f >> k.id;
        for (cv::Point2f& p : k.corners) fields >> p.x >> p.y;
        fields >> k.posed;
        for (int i = 0; i < 3; ++i) fields >> k.rvec[i];
        for (int i = 0; i < 3; ++i) fields >> k.tvec[i];
        if (fields && f < frameCount) frames[f].push_back(k);
    }
    return frames;
}

}  // namespace

TEST(RobustKeptResults, IdsCornersAndPosesAreThoseKept) {
    const std::vector<std::vector<Kept>> found = detectAll();
    if (std::getenv("ARV_WRITE_KEPT_RESULTS")) {
        write(found);
        GTEST_SKIP() << "wrote " << keptPath();
    }
    const std::vector<std::vector<Kept>> kept = read(found.size());
    size_t markers = 0;
    for (size_t f = 0; f < found.size(); ++f) {
        SCOPED_TRACE(testing::Message()
                     << "scene " << f / kFramesPerScene << ", frame " << f % kFramesPerScene);
        ASSERT_EQ(found[f].size(), kept[f].size());
        for (size_t i = 0; i < kept[f].size(); ++i) {
            const Kept &now = found[f][i], &before = kept[f][i];
            ASSERT_EQ(now.id, before.id) << "marker " << i;
            for (size_t c = 0; c < now.corners.size(); ++c)
                EXPECT_LE(cv::norm(now.corners[c] - before.corners[c]), kCornerTolerance)
                    << "marker " << now.id << " corner " << c;
            ASSERT_EQ(now.posed, before.posed) << "marker " << now.id;
            if (!now.posed) continue;
            EXPECT_LE(rotationAngle(now.rvec, before.rvec) * 180.0 / CV_PI, kRotationTolerance)
                << "marker " << now.id;
            EXPECT_LE(cv::norm(now.tvec - before.tvec),
                      kTranslationTolerance * cv::norm(before.tvec))
                << "marker " << now.id;
        }
        markers += kept[f].size();
    }
    // The table must hold enough markers to say something.
    EXPECT_GE(markers, 200u);
}
