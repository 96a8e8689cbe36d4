/*
 * Sets the viewer up and hands control to GLUT. Options go into shared globals first, then the
 * window, callbacks and graphics are made, then the source, overlay and playback are prepared
 * before the loop starts.
 */
#include <GL/glew.h>

#include <GL/freeglut.h>

#include <cstdio>
#include <opencv2/highgui.hpp>
#include <string>
#include <vector>

#include "callbacks.h"
#include "command_line.h"
#include "display.h"
#include "globals.h"
#include "viewer_options.h"

int main(int argc, char** argv) {
    // A program reading the centres through a pipe gets each line as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> words;
    // A status of 0 or more ends the program with that status; a negative one means go on.
    if (const int status = parseViewerOptions(argc, argv, viewerOptions, words); status >= 0)
        return status;
    // The pass is single-threaded: worker threads would only spin between passes.
    cv::setNumThreads(viewerOptions.libraryThreads);
    if (viewerOptions.hud) hud.emplace();
    std::vector<char*> wordPointers;
    // These pointers reach into the strings of words, which must stay alive and unchanged while
    // they are used. The closing null mirrors argv and is not counted in wordCount.
    for (std::string& word : words) wordPointers.push_back(word.data());
    wordPointers.push_back(nullptr);
    int wordCount = static_cast<int>(words.size());
    char** remaining = wordPointers.data();

    // glutInit takes its own options out of the list and lowers wordCount, so parseCommandLine
    // sees the rest.
    glutInit(&wordCount, remaining);
    SourceSettings settings = parseCommandLine(wordCount, remaining);
    settings.cameraIndex = viewerOptions.camera;
    if (!viewerOptions.recordPath.empty() && settings.useCamera) {
        std::fprintf(stderr, "arviewer: --record needs a video file (see --help)\n");
        return 2;
    }
    const cv::Size windowSize(640, 360);
    glutInitWindowSize(windowSize.width, windowSize.height);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("OpenGL render");
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutKeyboardFunc(keyboard);
    initGraphics();

    openVideoSource(settings, videoSource);
    overlayEnabled =
        settings.overlayEnabled && loadOverlayPicture(settings.picturePath, overlayPicture);
    if (!startPlayback(viewerOptions, settings, videoSource, windowSize, playback)) return 1;

    glutMainLoop();
    cv::waitKey(0);
    return 0;
}
