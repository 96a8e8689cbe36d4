#include <GL/glew.h>

#include <GL/freeglut.h>

#include <cstdio>
#include <opencv2/highgui.hpp>

#include "callbacks.h"
#include "command_line.h"
#include "display.h"
#include "globals.h"

int main(int argc, char** argv) {
    // A program reading the centres through a pipe gets each line as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    glutInit(&argc, argv);
    glutInitWindowSize(640, 360);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("OpenGL render");
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutKeyboardFunc(keyboard);
    initGraphics();

    const SourceSettings settings = parseCommandLine(argc, argv);
    openVideoSource(settings, videoSource);
    overlayEnabled =
        settings.overlayEnabled && loadOverlayPicture(settings.picturePath, overlayPicture);

    glutMainLoop();
    cv::waitKey(0);
    return 0;
}
