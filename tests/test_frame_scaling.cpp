/*
 * Checks how a frame is scaled to 640 wide, its height following from its shape, and then turned
 * grey from the scaled copy.
 */
#include <gtest/gtest.h>

#include "frame_scaling.h"

using namespace arv::detail;

TEST(FrameScaling, HeightAtProcessingWidthTruncatesButKeepsOneRow) {
    struct Case {
        cv::Size source;
        int height;
    };
    // 768 * 640 / 1366 is 359.8, cut to 359, not rounded to 360; 3 * 640 / 4000 is 0.48, held at
    // one row.
    const Case cases[] = {
        {{1280, 720}, 360},  {{640, 480}, 480}, {{1366, 768}, 359},
        {{1920, 1080}, 360}, {{4000, 3}, 1},    {{100000, 1}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scaledHeight(c.source), c.height) << c.source;
    }
}

TEST(FrameScaling, VeryWideFrameScalesToOneRowInsteadOfFailing) {
    // OpenCV's resize throws on a height of zero, which plain truncation would give here.
    const cv::Mat frame(3, 4000, CV_8UC3, cv::Scalar(10, 20, 30));
    cv::Mat resized, gray;
    scaleFrame(frame, resized);
    toGray(resized, gray);
    EXPECT_EQ(resized.size(), cv::Size(640, 1));
    EXPECT_EQ(resized.at<cv::Vec3b>(0, 100), cv::Vec3b(10, 20, 30));
    EXPECT_EQ(gray.type(), CV_8UC1);
    EXPECT_EQ(gray.size(), cv::Size(640, 1));
}

TEST(FrameScaling, GreyFrameIsItsOwnGreyVersion) {
    cv::Mat frame(90, 160, CV_8UC1);
    cv::randu(frame, 0, 256);
    cv::Mat resized, gray;
    scaleFrame(frame, resized);
    toGray(resized, gray);
    EXPECT_EQ(resized.type(), CV_8UC1);
    EXPECT_EQ(gray.size(), cv::Size(640, 360));
    // The largest difference being zero means every pixel matches.
    EXPECT_EQ(cv::norm(gray, resized, cv::NORM_INF), 0.0);
}
