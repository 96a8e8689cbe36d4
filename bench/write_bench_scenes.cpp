// Writes scenes of the quality harness to a folder, for timing command-line tools on them:
// DIR/scene_NNNN.png (our markers, colour), DIR/scene_NNNN.pgm (the tag36h11 twin, grey) and
// DIR/truth.txt. The scenes go round the harness's cases.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_scenes.h"
#include "wallpapers.h"

int main(int argc, char** argv) {
    const int count = argc == 3 ? std::atoi(argv[2]) : 0;
    if (count <= 0) {
        std::fputs("Usage: write_bench_scenes DIR COUNT\n", stderr);
        return 2;
    }
    const Wallpapers wallpapers;
    if (wallpapers.empty()) {
        std::fputs("no wallpaper photographs installed (plasma-workspace-wallpapers)\n", stderr);
        return 1;
    }
    const std::string dir = argv[1];
    std::ofstream truth(dir + "/truth.txt");
    const auto& cases = qualityCases();
    for (int i = 0; i < count; ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "scene_%04d", i);
        const int perCase = static_cast<int>(cases.size());
        writeSceneFiles(dir, stem, makeBenchScene(cases[i % perCase], i / perCase, wallpapers),
                        truth);
    }
    return truth ? 0 : 1;
}
