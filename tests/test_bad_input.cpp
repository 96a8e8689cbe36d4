// Input of any shape and output that cannot be written: every program survives and says so.
// Frames whose 640-wide version would be taller than the processing bound (a 1x4000 picture
// would become 640 by 2,560,000) are refused in one line each; the rest are processed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

#include "support/test_video.h"
#include "support/tool_run.h"
#include "support/viewer_process.h"

namespace {

const std::string kWorkDir = RUNTIME_DATA_DIR;

struct Shape {
    cv::Size size;
    bool tooTall;
};

const Shape kShapes[] = {
    {{1, 1}, false}, {{1, 4000}, true}, {{2, 30000}, true}, {{4000, 1}, false}, {{4, 4000}, true},
};

std::string sizeText(cv::Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A picture and a ten-frame video of the shape, in noise; the video losslessly compressed,
// since the usual codecs refuse sides of one pixel.
struct ShapedInputs {
    std::string picture, video;
};

ShapedInputs writeInputs(const TempDir& dir, cv::Size size) {
    const std::string name = sizeText(size);
    ShapedInputs inputs{dir.file(name + ".png"), dir.file(name + ".avi")};
    cv::Mat noise(size, CV_8UC3);
    cv::randu(noise, 0, 256);
    EXPECT_TRUE(cv::imwrite(inputs.picture, noise));
    const std::string command =
        "head -c " + std::to_string(size.area() * 3 * 10) +
        " /dev/urandom | ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s " + name +
        " -r 30 -i - -c:v ffv1 -pix_fmt bgr0 '" + inputs.video + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return inputs;
}

long count(const std::string& text, const std::string& what) {
    long n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(BadInput, ScannerTakesPicturesAndVideosOfAnyShape) {
    const TempDir dir;
    const char* const modes[] = {"", "--robust", "--pose"};
    std::vector<ToolCall> calls;
    for (const Shape& shape : kShapes) {
        const ShapedInputs inputs = writeInputs(dir, shape.size);
        for (const char* mode : modes) {
            calls.push_back({ARSCAN_PATH, {inputs.picture, inputs.video}});
            if (*mode) calls.back().arguments.insert(calls.back().arguments.begin(), mode);
        }
        calls.push_back({ARCALIBRATE_PATH,
                         {"--board", "9x6", "--out", dir.file(sizeText(shape.size) + ".yml"),
                          inputs.picture, inputs.video}});
    }
    const std::vector<ToolResult> results = runTools(calls);
    auto result = results.begin();
    for (const Shape& shape : kShapes) {
        for (const char* mode : modes) {
            SCOPED_TRACE(sizeText(shape.size) + " " + mode);
            const ToolResult& scan = *result++;
            const std::string refusal =
                "arscan: frame too tall to process: " + sizeText(shape.size);
            if (shape.tooTall) {
                EXPECT_EQ(scan.status, 1);
                EXPECT_EQ(scan.out, "");
                EXPECT_EQ(count(scan.err, refusal), 11) << scan.err;
                EXPECT_EQ(lineCount(scan.err), 11) << scan.err;
            } else {
                EXPECT_EQ(scan.status, 0) << scan.err;
                EXPECT_EQ(lineCount(scan.out), 11);
                EXPECT_EQ(scan.err, "");
            }
        }
        SCOPED_TRACE(sizeText(shape.size) + " calibration");
        const ToolResult& calibration = *result++;
        EXPECT_EQ(calibration.status, 1) << "no board, but no crash either: " << calibration.err;
    }
}

// The viewer keeps running and says, frame by frame, which frames it cannot take. The viewers
// run side by side, each driven through its own window.
TEST(BadInput, ViewerTakesPicturesAndVideosOfAnyShape) {
    const TempDir dir;
    struct Run {
        std::string source;
        std::string expectedOutput;
        size_t lines;
    };
    std::vector<Run> runs;
    for (const Shape& shape : kShapes) {
        const ShapedInputs inputs = writeInputs(dir, shape.size);
        const std::string refusal =
            "Error: frame too tall to process: " + sizeText(shape.size) + "\n";
        for (const std::string& source : {inputs.picture, inputs.video}) {
            const size_t frames = source == inputs.video ? 10 : 1;
            Run run{source, "", shape.tooTall ? frames : 0};
            for (size_t i = 0; i < run.lines; ++i) run.expectedOutput += refusal;
            runs.push_back(run);
        }
    }
    std::vector<std::unique_ptr<ViewerProcess>> viewers;
    for (const Run& run : runs)
        viewers.push_back(std::make_unique<ViewerProcess>(
            std::vector<std::string>{"--robust", run.source}, kWorkDir));
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].source);
        ViewerProcess& viewer = *viewers[i];
        const unsigned long window = viewer.waitForWindow();
        viewer.waitForLines(runs[i].lines);
        EXPECT_TRUE(viewer.keepsRunning());
        viewer.pressKey(window, "Escape");
        EXPECT_EQ(viewer.waitForExit(), 0);
        EXPECT_EQ(viewer.output(), runs[i].expectedOutput);
    }
}

// Results that cannot be written are a failure, said on standard error.
TEST(BadInput, ResultsThatCannotBeWrittenFailTheScan) {
    const TempDir dir;
    const std::string video = dir.file("clip.avi");
    writeVideo(video, numberedFrames(5, {640, 360}));
    const std::string command =
        "'" + std::string(ARSCAN_PATH) + "' '" + video + "' > /dev/full 2> " + dir.file("err");
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(readFile(dir.file("err")).find("cannot write to standard output"), std::string::npos);
}

// With both streams into one pipe, an error about one input never lands inside a line of
// results about another: every line is whole.
TEST(BadInput, ErrorsNeverSplitAResultLine) {
    const TempDir dir;
    const std::string video = dir.file("clip.avi");
    ASSERT_TRUE(writeDemoClip(20, video, dir.file("truth.txt")));
    std::vector<std::string> inputs;
    for (int i = 0; i < 6; ++i) {
        inputs.push_back(video);
        inputs.push_back(dir.file("missing" + std::to_string(i) + ".avi"));
    }
    std::string command = "'" + std::string(ARSCAN_PATH) + "'";
    for (const std::string& input : inputs) command += " '" + input + "'";
    command += " > " + dir.file("both") + " 2>&1";
    std::system(command.c_str());
    std::istringstream lines(readFile(dir.file("both")));
    int results = 0, errors = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("arscan: cannot open ", 0) == 0) {
            ++errors;
            continue;
        }
        EXPECT_EQ(line.rfind("{\"frame\":", 0), 0u) << line;
        EXPECT_EQ(line.back(), '}') << line;
        ++results;
    }
    EXPECT_EQ(results, 6 * 20);
    EXPECT_EQ(errors, 6);
}
