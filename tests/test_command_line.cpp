/*
 * Checks which settings the words of a command line yield, and that a source opened from such
 * settings delivers frames of the named file or, when the file is missing, none.
 */
#include <gtest/gtest.h>

#include <vector>

#include "command_line.h"
#include "support/test_video.h"

namespace {

SourceSettings parse(std::vector<std::string> words) {
    words.insert(words.begin(), "arviewer");
    // The pointers are collected only after the insertion, which may move the strings, and they
    // stay valid just until this function returns.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(CommandLine, ArgumentsChooseSourceCaptureSizeAndOverlay) {
    struct Case {
        std::vector<std::string> words;
        bool camera;
        std::string video;
        std::string picture;
        bool overlay;
    };
    const Case cases[] = {
        {{}, true, "", "", false},
        {{"clip.avi"}, false, "clip.avi", "", false},
        {{"clip.avi", "pic.png"}, false, "clip.avi", "pic.png", true},
        {{"clip.avi", "pic.png", "extra", "more"}, false, "clip.avi", "pic.png", true},
    };
    for (const auto& c : cases) {
        const SourceSettings s = parse(c.words);
        SCOPED_TRACE(c.words.size());
        EXPECT_EQ(s.useCamera, c.camera);
        // The camera index and the capture size keep these values even when a file is named and
        // useCamera is false.
        EXPECT_EQ(s.cameraIndex, 1);
        EXPECT_EQ(s.videoPath, c.video);
        EXPECT_EQ(s.captureWidth, 640.0);
        EXPECT_EQ(s.captureHeight, 480.0);
        EXPECT_EQ(s.picturePath, c.picture);
        EXPECT_EQ(s.overlayEnabled, c.overlay);
    }
}

TEST(CommandLine, OpensNamedVideoFileAndToleratesMissingOne) {
    TempPath video(".avi");
    writeVideo(video.str(), numberedFrames(3, {320, 240}));

    media::VideoCapture source;
    openVideoSource(parse({video.str()}), source);
    cv::Mat frame;
    EXPECT_TRUE(source.read(frame));
    EXPECT_EQ(frame.size(), cv::Size(320, 240));

    media::VideoCapture missing;
    // A path that does not exist must show up as a failed read, not as an exception from opening.
    openVideoSource(parse({"/nonexistent/clip.avi"}), missing);
    EXPECT_FALSE(missing.read(frame));
}
