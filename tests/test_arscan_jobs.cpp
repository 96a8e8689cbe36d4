// arscan on several threads, run as built: whatever the number of threads, the same lines in
// the same order, the same messages and the same status as one thread gives.
#include <arviewer/camera.h>
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/printed_scenes.h"
#include "support/test_video.h"
#include "support/tool_run.h"

namespace {

const std::string kArscan = ARSCAN_PATH;

// Inputs of every kind in one directory: the demo clip (60 frames of 1280x720, markers in all
// of them) and a second, shorter clip of its frames; pictures of some of its frames, large and
// small; one too tall to process; a file that is no picture; a camera file of another aspect
// ratio than the clips' (its poses warn once for each source).
struct Inputs {
    TempDir dir;
    std::string clip = builtDemoClip();
    std::string shortClip = dir.file("short.avi"), large = dir.file("large.png"),
                small = dir.file("small.png"), tall = dir.file("tall.png"),
                broken = dir.file("broken.png"), camera = dir.file("camera.yml");

    Inputs() {
        const std::vector<cv::Mat> frames = readVideo(clip);
        writeVideo(shortClip, std::vector<cv::Mat>(frames.begin() + 20, frames.begin() + 32));
        cv::imwrite(large, frames[5]);
        cv::Mat reduced;
        cv::resize(frames[40], reduced, {480, 270}, 0, 0, cv::INTER_AREA);
        cv::imwrite(small, reduced);
        cv::imwrite(tall, cv::Mat(800, 100, CV_8UC3, cv::Scalar::all(128)));
        std::FILE* text = std::fopen(broken.c_str(), "w");
        std::fputs("not a picture\n", text);
        std::fclose(text);
        arv::writeCameraFile(camera, pinholeCamera(700, 700, 319.5, 239.5, {640, 480}), 0.0);
    }
};

std::vector<std::string> withJobs(int jobs, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--jobs", std::to_string(jobs)});
    return arguments;
}

}  // namespace

// Each case on 1, 2 and 8 threads: the lines, the messages on standard error and the status of
// one thread. The clip comes first in most, so that the pictures after it are done first.
TEST(ArscanJobs, SameLinesMessagesAndStatusOnAnyNumberOfThreads) {
    const Inputs in;
    const std::vector<std::vector<std::string>> cases = {
        {in.clip, in.large, in.small, in.shortClip},
        {"--robust", in.clip, in.broken, in.tall, in.small, in.large},
        {"--all", "--number-from", "7", in.tall, in.clip, in.broken, in.shortClip},
        {"--frames", "10:25", in.clip, in.large, in.shortClip, in.clip},
        {"--frames", "3:5", "--number-from", "100", in.shortClip, in.clip, in.small},
        {"--pose", in.clip, in.shortClip, in.large},
        {"--smooth", "--camera-file", in.camera, in.shortClip, in.shortClip, in.small, in.clip},
        {"--frames", "100:5", in.shortClip, in.small, in.broken},
    };
    std::vector<ToolCall> calls;
    for (const std::vector<std::string>& arguments : cases)
        for (int jobs : {1, 2, 8}) calls.push_back({kArscan, withJobs(jobs, arguments)});
    const std::vector<ToolResult> runs = runTools(calls);
    for (size_t k = 0; k < runs.size(); ++k) {
        const ToolResult& one = runs[k - k % 3];
        SCOPED_TRACE(testing::PrintToString(calls[k].arguments));
        EXPECT_GT(lineCount(one.out), 0);
        EXPECT_EQ(runs[k].status, one.status);
        EXPECT_EQ(runs[k].out, one.out);
        EXPECT_EQ(runs[k].err, one.err);
    }
    // The cases show what they are there for: messages in order, and a warning once a source.
    EXPECT_NE(runs[3].err.find("cannot open " + in.broken), std::string::npos) << runs[3].err;
    EXPECT_LT(runs[3].err.find("cannot open"), runs[3].err.find("too tall")) << runs[3].err;
    EXPECT_EQ(lineCount(runs[18].err), 3) << runs[18].err;
}

// The pictures after a long clip are scanned while it is, on other threads: their lines still
// come after all of the clip's, numbered on from its last.
TEST(ArscanJobs, LaterInputsDoneFirstAreWrittenInTheirOrder) {
    const Inputs in;
    std::vector<std::string> arguments{in.clip};
    for (int k = 0; k < 6; ++k) arguments.push_back(k % 2 ? in.small : in.large);
    const ToolResult run = runTool(kArscan, withJobs(4, arguments));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(lineCount(run.out), 66);
    std::istringstream lines(run.out);
    std::string line;
    for (int frame = 0; std::getline(lines, line); ++frame) {
        const std::string source = frame < 60 ? in.clip : arguments[frame - 59];
        EXPECT_EQ(
            line.rfind("{\"frame\":" + std::to_string(frame) + ",\"source\":\"" + source + "\"", 0),
            0u)
            << line;
    }
}

// Standard output closed after the first line: the scan ends as it does on one thread, soon,
// without writing more: killed by the broken pipe, or where that signal is ignored, told that
// standard output failed (status 1).
TEST(ArscanJobs, OutputClosedEarlyEndsTheScanAsOnOneThread) {
    const Inputs in;
    for (const std::string signal : {"", "trap '' PIPE; "}) {
        SCOPED_TRACE(signal);
        const auto closedEarly = [&](int jobs) {
            const std::string command = signal + "timeout 120 '" + kArscan + "' --jobs " +
                                        std::to_string(jobs) + " '" + in.clip + "' '" + in.clip +
                                        "' '" + in.large + "' | head -1; exit ${PIPESTATUS[0]}";
            return runTool("bash", {"-c", command});
        };
        const ToolResult one = closedEarly(1), eight = closedEarly(8);
        EXPECT_NE(one.status, 124) << "one thread did not end";
        EXPECT_EQ(eight.status, one.status) << eight.err;
        EXPECT_EQ(lineCount(eight.out), 1);
        EXPECT_EQ(eight.out, one.out);
        EXPECT_EQ(eight.err, one.err);
    }
}

TEST(ArscanJobs, RefusesANumberOfThreadsOutOfRange) {
    const Inputs in;
    for (const char* jobs : {"0", "-2", "1025", "many"}) {
        SCOPED_TRACE(jobs);
        const ToolResult run = runTool(kArscan, {"--jobs", jobs, in.large});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("--jobs"), std::string::npos) << run.err;
    }
}
