#pragma once

#include <string>
#include <vector>

#include "frame_detection.h"

// What the viewer's options ask for; the video and picture paths are counted afterwards, from
// the words the options leave.
struct ViewerOptions {
    DetectionOptions detection;
};

// Takes the viewer's own options (words starting with --, and their values) out of argv.
// words receives the program name and every other word in order: the windowing library's
// options and the positional arguments. Returns the status to end with (help, or a word
// starting with -- that is no option of the viewer's), or -1 to go on.
int parseViewerOptions(int argc, char** argv, ViewerOptions& options,
                       std::vector<std::string>& words);
