// Where the viewer looks for its runtime files, and how the frame is fitted to the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "frame_viewport.h"
#include "runtime_files.h"
#include "support/test_video.h"

namespace fs = std::filesystem;

// An executable in BIN finds its files in the working directory, then in BIN/../data (a build
// tree), then in BIN/../share/arviewer (an install); a file found nowhere keeps its bare name.
TEST(RuntimeFiles, WorkingDirectoryThenTheBuildsDataThenTheInstallsShare) {
    const TempDir tree;
    const fs::path root(tree.str());
    for (const char* folder : {"bin", "data", "share/arviewer", "work"})
        fs::create_directories(root / folder);
    std::ofstream(root / "data" / "Phong.v") << "built";
    std::ofstream(root / "share" / "arviewer" / "Phong.v") << "installed";
    std::ofstream(root / "share" / "arviewer" / "white.bmp") << "installed";
    std::ofstream(root / "work" / "white.bmp") << "here";
    const std::string executable = (root / "bin" / "arviewer").string();
    const fs::path before = fs::current_path();
    fs::current_path(root / "work");
    EXPECT_EQ(findRuntimeFile("white.bmp", executable), "white.bmp");
    EXPECT_EQ(findRuntimeFile("Phong.v", executable), (root / "data" / "Phong.v").string());
    fs::remove(root / "data" / "Phong.v");
    EXPECT_EQ(findRuntimeFile("Phong.v", executable),
              (root / "share" / "arviewer" / "Phong.v").string());
    EXPECT_EQ(findRuntimeFile("bunny.3DS", executable), "bunny.3DS");
    fs::current_path(before);
}

TEST(FrameViewport, LargestCentredFitKeepingTheAspectRatio) {
    const struct {
        cv::Size frame, window, drawn;
        cv::Point origin;
    } cases[] = {
        {{640, 360}, {640, 360}, {640, 360}, {0, 0}},    // fills it: drawn as it is
        {{640, 480}, {640, 360}, {480, 360}, {80, 0}},   // 4:3: bars left and right
        {{640, 360}, {1280, 720}, {1280, 720}, {0, 0}},  // resized larger
        {{640, 360}, {400, 300}, {400, 225}, {0, 37}},   // bars above and below
        {{640, 359}, {640, 360}, {640, 359}, {0, 0}},    // a 1366x768 source
        {{640, 1}, {640, 360}, {640, 1}, {0, 179}},      // extreme shapes still show
        {{640, 30000}, {640, 360}, {8, 360}, {316, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " in " << c.window);
        const FrameViewport viewport = fitFrameToWindow(c.frame, c.window);
        EXPECT_EQ(viewport.drawn, c.drawn);
        EXPECT_EQ(viewport.origin, c.origin);
        EXPECT_EQ(viewport.fillsWindow(), c.frame == c.window);
    }
    EXPECT_TRUE(fitFrameToWindow({0, 0}, {640, 360}).drawn.empty());
}
