/*
 * GLUT has to make a context current before glewInit can load the GL entry points; the static flag
 * turns every later call into a no-op.
 */
#include <GL/glew.h>

#include "gl_window.h"

#include <GL/freeglut.h>
#define ILUT_USE_OPENGL
#include <IL/il.h>
#include <IL/ilut.h>

void ensureGlWindow() {
    static bool created = false;
    if (created) return;
    created = true;
    int argc = 1;
    char name[] = "gltest";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitWindowSize(640, 360);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("GL test");
    glewInit();
    ilInit();
    ilutInit();
}
