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
    ViewerOptions options;
    std::vector<std::string> words;
    if (const int status = parseViewerOptions(argc, argv, options, words); status >= 0)
        return status;
    detectionOptions = options.detection;
    std::vector<char*> wordPointers;
    for (std::string& word : words) wordPointers.push_back(word.data());
    wordPointers.push_back(nullptr);
    int wordCount = static_cast<int>(words.size());
    char** remaining = wordPointers.data();

    glutInit(&wordCount, remaining);
    glutInitWindowSize(640, 360);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("OpenGL render");
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutKeyboardFunc(keyboard);
    initGraphics();

    const SourceSettings settings = parseCommandLine(wordCount, remaining);
    openVideoSource(settings, videoSource);
    overlayEnabled =
        settings.overlayEnabled && loadOverlayPicture(settings.picturePath, overlayPicture);

    glutMainLoop();
    cv::waitKey(0);
    return 0;
}
