#include <GL/glew.h>

#include "callbacks.h"

#include <GL/freeglut.h>
#define ILUT_USE_OPENGL
#include <IL/il.h>
#include <IL/ilut.h>

#include "globals.h"
#include "scene.h"

constexpr unsigned char kEscapeKey = 27;

void initGraphics() {
    glewInit();
    ilInit();
    ilutInit();
    sceneRenderer.init();
    loadScene("bunny.3DS", sceneRenderer.scene);
    modelBounds = sceneBounds(sceneRenderer.scene);
    // The texture loader leaves fixed-function texturing on, which would tint the frame that
    // glDrawPixels draws with the last texture loaded; the shaders do their own texturing.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
}

void idle() { glutPostRedisplay(); }

void keyboard(unsigned char key, int, int) {
    if (key == kEscapeKey) glutLeaveMainLoop();
}
