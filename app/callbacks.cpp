#include <GL/glew.h>

#include "callbacks.h"

#include <GL/freeglut.h>
#define ILUT_USE_OPENGL
#include <IL/il.h>
#include <IL/ilut.h>

#include "globals.h"
#include "hud_state.h"
#include "runtime_files.h"
#include "scene.h"

void initGraphics() {
    glewInit();
    ilInit();
    ilutInit();
    sceneRenderer.init(
        {findRuntimeFile("Phong.v"), findRuntimeFile("Phong.f"), findRuntimeFile("white.bmp")});
    // A scene's models stand in for the viewer's own.
    if (viewerOptions.scene) {
        sceneModels.load(arv::sceneModelFiles(*viewerOptions.scene), "arviewer");
    } else {
        loadScene(findRuntimeFile("bunny.3DS").c_str(), sceneRenderer.scene);
        modelBounds = sceneBounds(sceneRenderer.scene);
    }
    // The texture loader leaves fixed-function texturing on, which would tint the frame that
    // glDrawPixels draws with the last texture loaded; the shaders do their own texturing.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    // The GL driver sizes the window's buffers at their first clear, losing what was drawn
    // before it: done here, it cannot take the first frame's background with it.
    glClear(GL_DEPTH_BUFFER_BIT);
}

void idle() { glutPostRedisplay(); }

void keyboard(unsigned char key, int, int) {
    const KeyAction action = keyAction(key, hud.has_value());
    if (action == KeyAction::Quit)
        glutLeaveMainLoop();
    else if (hud)
        hud->press(action);
}
