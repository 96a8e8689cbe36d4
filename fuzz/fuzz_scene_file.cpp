// Any bytes as a scene file through readSceneFile, beside two model files it may name: a refused
// file says why on one line that names it; an accepted scene holds only what the format allows.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_check.h"
#include "input_file.h"
#include "scene_file.h"

using namespace arv;

namespace {

// The format's bounds (scene_file.h).
constexpr int kMaxMarkerId = 1023;
constexpr double kMaxLength = 1e6;

bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

void checkContent(const Content& content, const std::vector<std::string>& models) {
    FUZZ_CHECK(std::filesystem::path(content.model).is_absolute());
    FUZZ_CHECK(std::filesystem::is_regular_file(content.model));
    FUZZ_CHECK(std::count(models.begin(), models.end(), content.model) == 1);
    FUZZ_CHECK(content.fit ? content.scale == 1.0 : within(content.scale, 1e-6, 1e6));
    for (const double v : content.offset) FUZZ_CHECK(within(v, -kMaxLength, kMaxLength));
    for (const double v : content.rotate) FUZZ_CHECK(within(v, -360.0, 360.0));
}

// Each id at most once in the scene, within the range.
void checkId(int id, std::set<int>& seen) {
    FUZZ_CHECK(id >= 0 && id <= kMaxMarkerId);
    FUZZ_CHECK(seen.insert(id).second);
}

void checkSide(double side) { FUZZ_CHECK(std::isfinite(side) && side > 0.0 && side <= kMaxLength); }

void checkScene(const Scene& scene) {
    const std::vector<std::string> models = sceneModelFiles(scene);
    FUZZ_CHECK(!scene.markers.empty() || !scene.boards.empty() || scene.defaultContent);
    std::set<int> ids;
    std::set<std::string> names;
    for (const MarkerContent& marker : scene.markers) {
        checkId(marker.id, ids);
        checkSide(marker.side);
        checkContent(marker.content, models);
    }
    for (const Board& board : scene.boards) {
        FUZZ_CHECK(!board.name.empty() && names.insert(board.name).second);
        FUZZ_CHECK(!board.markers.empty());
        for (const BoardMarker& marker : board.markers) {
            checkId(marker.id, ids);
            checkSide(marker.side);
            for (const double v : marker.center) FUZZ_CHECK(within(v, -kMaxLength, kMaxLength));
        }
        checkContent(board.content, models);
    }
    if (scene.defaultContent) checkContent(*scene.defaultContent, models);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The models the seeds name, empty: the reader only needs them to be there.
    for (const char* model : {"chair.glb", "lamp.obj"}) writeInputFile(model, nullptr, 0);
    const std::string path = writeInputFile("scene.yml", data, size);
    Scene scene;
    std::string problem;
    if (!readSceneFile(path, scene, problem)) {
        FUZZ_CHECK(problem.rfind(path + ": ", 0) == 0 && problem.size() > path.size() + 2);
        FUZZ_CHECK(problem.find_first_of("\r\n") == std::string::npos);
        return 0;
    }
    checkScene(scene);
    return 0;
}
