#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_detection.h"
#include "scene_file.h"

// What the viewer's options ask for; the video and picture paths are counted afterwards, from
// the words the options leave.
struct ViewerOptions {
    arv::detail::DetectionOptions detection;
    // The capture device to open when no video file is named.
    int camera = 1;
    // Video files play at their own frame rate rather than as fast as passes run.
    bool realtime = false;
    // A video file starts again from its first frame at its end, rather than staying on its
    // last frame.
    bool loop = false;
    // Every frame of the video file, as drawn, goes into this video file; the viewer ends with
    // the video.
    std::string recordPath;
    // Worker threads the image library may use for the per-frame work: 0 runs it all on the
    // viewer's own thread.
    int libraryThreads = 0;
    // A scene file's: which model stands on which markers and boards (implies poses).
    std::optional<arv::Scene> scene;
    // The pass rate, each marker's outline and id (and axes on poses) drawn over the window;
    // space pauses, s saves a snapshot, q quits.
    bool hud = false;
};

// Takes the viewer's own options (words starting with --, and their values) out of argv.
// words receives the program name and every other word in order: the windowing library's
// options and the positional arguments. Returns the status to end with (help, or a word
// starting with -- that is no option of the viewer's), or -1 to go on.
int parseViewerOptions(int argc, char** argv, ViewerOptions& options,
                       std::vector<std::string>& words);
