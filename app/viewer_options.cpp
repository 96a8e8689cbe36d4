/*
 * Turns the command line into ViewerOptions with the CLI11 parser and hands back the words that
 * are not the viewer's own. The flags are bound to fields of options, so parsing writes them
 * directly. Words the parser does not know are kept, then sorted: one that looks like a long
 * option ends the run, the others go to the caller in order.
 */
#include "viewer_options.h"

#include "program_options.h"
#include "scene_option.h"

namespace {

const char kDescription[] =
    "Shows the video (VIDEO, or the camera of --camera without it) with a 3D model standing on\n"
    "every recognised marker; with PICTURE, the picture is pasted over every marker too.\n"
    "Escape ends it. The windowing library's own options (such as -display) are accepted.\n"
    "With --hud, space pauses and goes on, s saves the window into the first free\n"
    "arviewer-snapshot-N.png of the working directory, and q ends it too.\n"
    "With --pose, each model stands on its marker in 3D, turned and sized with it, seen through\n"
    "the camera of --camera-file (or a guess: focal length equal to the frame's width); through\n"
    "a lens with distortion, the frame is drawn straightened and the models through that view;\n"
    "with --smooth, on poses filtered over the frames, steady while the marker lies still.\n"
    "Without a display, run it under a virtual X server, e.g.\n"
    "  xvfb-run -s '-screen 0 1280x1024x24' arviewer --record out.avi clip.avi picture.png";

}  // namespace

int parseViewerOptions(int argc, char** argv, ViewerOptions& options,
                       std::vector<std::string>& words) {
    CLI::App app{"", "arviewer"};
    // As a footer the description prints after the option list; the app's own description, which
    // would come first, is left empty.
    app.footer(kDescription);
    // The positional words are counted after the windowing library has taken its own, so the
    // parser does not know them; the usage line names them all the same.
    app.get_formatter()->label("OPTIONS", "OPTIONS] [VIDEO [PICTURE]");
    addDetectionOptions(app, options.detection);
    addCameraOption(app, options.camera);
    app.add_flag("--realtime", options.realtime, "Play a video file at its own frame rate");
    app.add_flag("--loop", options.loop, "Play a video file again from the start at its end");
    app.add_option("--record", options.recordPath,
                   "Draw every frame of the video file once, at the window's size, into the "
                   "video file OUT (Motion JPEG for .avi, MPEG-4 otherwise), then end")
        ->type_name("OUT");
    addLibraryThreadsOption(app, options.libraryThreads, "the viewer's own thread");
    addSceneOption(app, options.detection, options.scene,
                   "Show the models of the scene file FILE (YAML or JSON) on the markers and "
                   "boards it names, each placed as it says (implies --pose)");
    app.add_flag("--hud", options.hud,
                 "Draw the passes per second and each marker's outline and id (with --pose, its "
                 "axes) over the window; keys: space pauses, s saves a snapshot, q ends");
    // Without this the parser would refuse the video and picture paths and options such as
    // -display; now they wait in app.remaining().
    app.allow_extras();
    // Any status from 0 up returns before words is touched, so words is complete only when the
    // result is -1.
    if (const int status = parseProgramOptions(app, argc, argv); status >= 0) return status;
    words = {argv[0]};
    for (const std::string& word : app.remaining()) {
        // rfind at position 0 tests the prefix alone: --lop is refused, while -display,
        // clip--1.avi and a bare -- pass on.
        if (word.rfind("--", 0) == 0 && word.size() > 2) {
            return refuseUsage(app, "unknown option " + word);
        }
        words.push_back(word);
    }
    return -1;
}
