#include <GL/glew.h>

#include <GL/freeglut.h>

#include <opencv2/highgui.hpp>
#include <opencv2/imgcodecs.hpp>

#include "callbacks.h"
#include "command_line.h"
#include "display.h"
#include "globals.h"

int main(int argc, char** argv) {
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
    if (settings.overlayEnabled)
        overlayPicture = cv::imread(settings.picturePath, cv::IMREAD_COLOR);
    overlayEnabled = settings.overlayEnabled;

    glutMainLoop();
    cv::waitKey(0);
    return 0;
}
