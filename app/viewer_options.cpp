#include "viewer_options.h"

#include "program_options.h"

namespace {

const char kDescription[] =
    "Shows the video (VIDEO, or the camera with index 1 without it) with a 3D model standing\n"
    "on every recognised marker; with PICTURE, the picture is pasted over every marker too.\n"
    "Escape ends it. The windowing library's own options (such as -display) are accepted.\n"
    "With --pose, each model stands on its marker in 3D, turned and sized with it, seen through\n"
    "the camera of --camera-file (or a guess: focal length equal to the frame's width).";

}  // namespace

int parseViewerOptions(int argc, char** argv, ViewerOptions& options,
                       std::vector<std::string>& words) {
    CLI::App app{"", "arviewer"};
    app.footer(kDescription);
    // The positional words are counted after the windowing library has taken its own, so the
    // parser does not know them; the usage line names them all the same.
    app.get_formatter()->label("OPTIONS", "OPTIONS] [VIDEO [PICTURE]");
    addDetectionOptions(app, options.detection);
    app.allow_extras();
    if (const int status = parseProgramOptions(app, argc, argv); status >= 0) return status;
    words = {argv[0]};
    for (const std::string& word : app.remaining()) {
        if (word.rfind("--", 0) == 0 && word.size() > 2) {
            return refuseUsage(app, "unknown option " + word);
        }
        words.push_back(word);
    }
    return -1;
}
