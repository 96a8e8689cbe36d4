#include <GL/glew.h>

#include "callbacks.h"

#include <GL/freeglut.h>
#define ILUT_USE_OPENGL
#include <IL/il.h>
#include <IL/ilut.h>

constexpr unsigned char kEscapeKey = 27;

void initGraphics() {
    glewInit();
    ilInit();
    ilutInit();
    glEnable(GL_DEPTH_TEST);
}

void idle() { glutPostRedisplay(); }

void keyboard(unsigned char key, int, int) {
    if (key == kEscapeKey) glutLeaveMainLoop();
}
