#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "command_line.h"
#include "frame_reader.h"
#include "playback_clock.h"
#include "viewer_options.h"
#include "window_recorder.h"

// How the video source is read from pass to pass: as fast as passes run, or paced to a video
// file's own rate; and, when recording, what each pass draws goes to a video file.
struct VideoPlayback {
    std::string sourceName;  // as the error message names it
    bool realtime = false;
    bool loop = false;
    PlaybackClock clock;
    WindowRecorder recorder;
    bool recording = false;
    int total = 0;  // frames the file says it has, for progress
    int framesRead = 0;
    bool startedOver = false;  // the last frame read is the first of the video played again
    bool reportedEmptySource = false;
    // A video file's frames, decoded ahead on a thread of their own, until its end. Declared
    // last, so that its thread ends before anything else here goes.
    std::unique_ptr<FrameReader> reader;
};

// Sets playback up once the source is open: pacing for --realtime; a video file played once
// read from then on by a reader of its own; and for --record the output file at the given
// picture size and the source's frame rate. False (with one line on standard error) when the
// output file cannot be written.
bool startPlayback(const ViewerOptions& options, const SourceSettings& settings,
                   media::VideoCapture& source, cv::Size pictureSize, VideoPlayback& playback);

// The next frame of the source, paced when playing in real time, from the start again at the
// end when looping (startedOver then says so). A source that gives no frame at all is reported
// once, as one that cannot be opened.
bool readNextFrame(media::VideoCapture& source, VideoPlayback& playback, cv::Mat& frame);

// After a pass has drawn into a window of the given size: records the picture when the pass
// read and processed a frame, and at the end of a recorded video closes the file and ends the
// viewer (status 0, or 1 when the video gave no frame at all). A frame read but refused is not
// recorded. Progress goes to a terminal's standard error.
void finishPass(bool frameRead, bool frameProcessed, cv::Size window, VideoPlayback& playback);
