// The viewer's reading of a looped video file: it starts over at its end, and says so on the
// frame that starts it again (where the markers followed so far are forgotten).
#include <gtest/gtest.h>

#include <vector>

#include "support/test_video.h"
#include "video_playback.h"

TEST(VideoPlayback, ALoopedVideoSaysWhenItStartsOver) {
    const TempDir dir;
    const std::string clip = dir.file("clip.avi");
    writeVideo(clip, numberedFrames(3, {160, 120}));
    media::VideoCapture source(clip, cv::CAP_FFMPEG);
    ASSERT_TRUE(source.isOpened());
    VideoPlayback playback;
    playback.loop = true;
    std::vector<bool> startedOver;
    cv::Mat frame;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(readNextFrame(source, playback, frame)) << "read " << i;
        startedOver.push_back(playback.startedOver);
    }
    EXPECT_EQ(startedOver, (std::vector<bool>{false, false, false, true, false, false, true}));
}
