#include <GL/glew.h>

#include "video_playback.h"

#include <GL/freeglut.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

bool startPlayback(const ViewerOptions& options, const SourceSettings& settings,
                   media::VideoCapture& source, cv::Size pictureSize, VideoPlayback& playback) {
    playback.sourceName = sourceName(settings);
    playback.realtime = options.realtime && !settings.useCamera;
    playback.loop = options.loop && !settings.useCamera && options.recordPath.empty();
    const double rate = source.get(cv::CAP_PROP_FPS);
    playback.clock.start(rate);
    // A picture file or a stream reports no count, or -2^63, which no int holds.
    const double frames = source.get(cv::CAP_PROP_FRAME_COUNT);
    playback.total = frames > 0 && frames <= INT_MAX ? static_cast<int>(frames) : 0;
    // A camera is read when the pass asks, for its latest picture; a looped file is set back to
    // its start by the pass.
    if (!settings.useCamera && !playback.loop)
        playback.reader = std::make_unique<FrameReader>(source);
    if (options.recordPath.empty()) return true;
    playback.recording = true;
    if (playback.recorder.open(options.recordPath, pictureSize, rate > 0 ? rate : 30.0))
        return true;
    std::fprintf(stderr, "arviewer: cannot write %s\n", options.recordPath.c_str());
    return false;
}

bool readNextFrame(media::VideoCapture& source, VideoPlayback& playback, cv::Mat& frame) {
    if (playback.realtime) playback.clock.waitForNextFrame();
    bool read = playback.reader ? playback.reader->next(frame) : source.read(frame);
    // At its end the source is the pass's own again, as if it had been read here all along.
    if (!read) playback.reader.reset();
    playback.startedOver =
        !read && playback.loop && playback.framesRead > 0 && source.set(cv::CAP_PROP_POS_FRAMES, 0);
    if (playback.startedOver) read = source.read(frame);
    if (read) {
        ++playback.framesRead;
        return true;
    }
    // Opened but unreadable: the video library takes some broken files for empty videos.
    if (playback.framesRead == 0 && source.isOpened() && !playback.reportedEmptySource) {
        std::printf("Error: can't open video source: %s\n", playback.sourceName.c_str());
        playback.reportedEmptySource = true;
    }
    return false;
}

void finishPass(bool frameRead, bool frameProcessed, cv::Size window, VideoPlayback& playback) {
    if (!playback.recording) return;
    const bool showProgress = isatty(STDERR_FILENO);
    if (frameRead) {
        if (!frameProcessed) return;
        playback.recorder.recordWindow(window);
        if (showProgress)
            std::fprintf(stderr, "\rrecording frame %d of %d", playback.recorder.recorded(),
                         playback.total);
        return;
    }
    playback.recorder.close();
    if (showProgress && playback.recorder.recorded() > 0) std::fprintf(stderr, "\n");
    if (playback.recorder.recorded() == 0) std::exit(1);
    glutLeaveMainLoop();
}
