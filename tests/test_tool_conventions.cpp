// The command-line conventions every program here follows, tool by tool: help and the version
// on standard output with status 0, and an unknown option or a bad value in one line on standard
// error, naming it, with status 2 and nothing else done.
#include <arviewer/version.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_video.h"
#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;

struct Tool {
    std::string name;
    std::string path;
    std::vector<std::string> badValue;  // an option given a value it refuses, if it has options
};

// The viewer runs without a display: none of this may need one.
const Tool kTools[] = {
    {"arviewer", VIEWER_PATH, {"--threads", "many"}},
    {"arscan", ARSCAN_PATH, {"--marker-side", "none"}},
    {"armarker", ARMARKER_PATH, {"--side", "wide"}},
    {"arcalibrate", ARCALIBRATE_PATH, {"--square", "big"}},
    {"make_bunny", MAKE_BUNNY_PATH, {}},
    {"make_models", MAKE_MODELS_PATH, {}},
    {"make_demo_video", MAKE_DEMO_VIDEO_PATH, {"--frames", "lots"}},
};

// The program run with the words, without a display.
ToolCall withoutDisplay(const Tool& tool, const std::vector<std::string>& words) {
    std::vector<std::string> arguments{"-u", "DISPLAY", tool.path};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return {"env", arguments};
}

struct Refusal {
    std::vector<std::string> words;
    std::string named;
};

std::vector<Refusal> refusalsOf(const Tool& tool) {
    std::vector<Refusal> refusals{{{"--bogus"}, "--bogus"}, {{"--bogus", "input.png"}, "--bogus"}};
    if (!tool.badValue.empty()) refusals.push_back({tool.badValue, tool.badValue[0]});
    return refusals;
}

}  // namespace

TEST(ToolConventions, HelpUnknownOptionsAndBadValuesOnEveryTool) {
    const TempDir workDir;
    const fs::path before = fs::current_path();
    fs::current_path(workDir.str());
    std::vector<ToolCall> calls;
    for (const Tool& tool : kTools) {
        for (const char* help : {"--help", "-h"}) calls.push_back(withoutDisplay(tool, {help}));
        for (const Refusal& refusal : refusalsOf(tool))
            calls.push_back(withoutDisplay(tool, refusal.words));
    }
    const std::vector<ToolResult> runs = runTools(calls);
    auto run = runs.begin();
    for (const Tool& tool : kTools) {
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE(tool.name + " " + help);
            EXPECT_EQ(run->status, 0) << run->err;
            EXPECT_EQ(run->out.rfind("Usage: " + tool.name, 0), 0u) << run->out;
            EXPECT_EQ(run->err, "");
            ++run;
        }
        for (const Refusal& refusal : refusalsOf(tool)) {
            SCOPED_TRACE(tool.name + " " + testing::PrintToString(refusal.words));
            EXPECT_EQ(run->status, 2);
            EXPECT_EQ(run->out, "");
            EXPECT_EQ(lineCount(run->err), 1) << run->err;
            EXPECT_EQ(run->err.rfind(tool.name + ": ", 0), 0u) << run->err;
            EXPECT_NE(run->err.find(refusal.named), std::string::npos) << run->err;
            ++run;
        }
    }
    EXPECT_TRUE(fs::is_empty(workDir.str())) << "no program wrote a file while refusing";
    fs::current_path(before);
}

TEST(ToolConventions, VersionOnEveryTool) {
    std::vector<ToolCall> calls;
    for (const Tool& tool : kTools) calls.push_back(withoutDisplay(tool, {"--version"}));
    const std::vector<ToolResult> runs = runTools(calls);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(kTools[i].name);
        EXPECT_EQ(runs[i].status, 0) << runs[i].err;
        EXPECT_EQ(runs[i].out, kTools[i].name + " " + ARVIEWER_VERSION_STRING + "\n");
        EXPECT_EQ(runs[i].err, "");
    }
}

// The tools read and write pictures and videos through a plugin that lies beside them, in
// the build tree as installed. A copy of a tool without it still starts, and fails on the
// first file with one line that says what is missing.
TEST(ToolConventions, AToolWithoutItsImageAndVideoLibrarySaysSo) {
    const TempDir dir;
    const struct {
        Tool tool;
        std::vector<std::string> words;
    } cases[] = {
        {kTools[1], {dir.file("in.png")}},
        {kTools[2], {"--out", dir.file("out.png"), "7"}},
        {kTools[3], {"--board", "9x6", "--out", dir.file("camera.yml"), dir.file("in.png")}},
    };
    // Copied into DIR/bin, so that the plugin's place lies in DIR, where there is none.
    fs::create_directory(dir.file("bin"));
    std::vector<ToolCall> calls;
    for (const auto& c : cases) {
        const std::string copy = dir.file("bin/" + c.tool.name);
        fs::copy_file(c.tool.path, copy);
        calls.push_back(withoutDisplay({c.tool.name, copy, {}}, c.words));
    }
    const std::vector<ToolResult> runs = runTools(calls);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].tool.name);
        EXPECT_EQ(runs[i].status, 1);
        EXPECT_EQ(lineCount(runs[i].err), 1) << runs[i].err;
        EXPECT_EQ(
            runs[i].err.rfind(
                cases[i].tool.name + ": cannot load the image and video library: " + dir.str(), 0),
            0u)
            << runs[i].err;
        EXPECT_NE(runs[i].err.find("/arviewer-images.so: cannot open shared object file"),
                  std::string::npos)
            << runs[i].err;
    }
}

// Pictures and videos come from two plugins, each loaded when first needed: a copy of arscan
// beside the image one alone scans a picture and fails on the first video after it, naming what
// is missing.
TEST(ToolConventions, ScanningPicturesNeedsNoVideoLibrary) {
    const TempDir dir;
    const std::string picture = dir.file("marker.png");
    ASSERT_EQ(runTool(ARMARKER_PATH, {"--out", picture, "7"}).status, 0);
    const fs::path pluginDir = fs::relative(fs::path(IMAGE_PLUGIN_PATH).parent_path(),
                                            fs::path(ARSCAN_PATH).parent_path());
    fs::create_directories(fs::path(dir.file("bin")) / pluginDir);
    fs::copy_file(IMAGE_PLUGIN_PATH,
                  fs::path(dir.file("bin")) / pluginDir / fs::path(IMAGE_PLUGIN_PATH).filename());
    const std::string copy = dir.file("bin/arscan");
    fs::copy_file(ARSCAN_PATH, copy);
    const ToolResult run = runTool(copy, {"--jobs", "1", picture, dir.file("clip.avi")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        run.out.rfind("{\"frame\":0,\"source\":\"" + picture + "\",\"markers\":[{\"id\":7,", 0), 0u)
        << run.out;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("arscan: cannot load the image and video library: " + dir.str(), 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find("/arviewer-video.so: cannot open shared object file"), std::string::npos)
        << run.err;
}
