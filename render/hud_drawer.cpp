#include <GL/glew.h>

#include "hud_drawer.h"

#include <GL/freeglut.h>

namespace {

// Lines two pixels wide stay visible on a frame scaled down to fit a small window.
constexpr float kLineWidth = 2.0f;
// A plain 13-pixel font of freeglut's: readable at the window's smallest sizes.
void* const kFont = GLUT_BITMAP_8_BY_13;

void drawLines(const std::vector<HudLine>& lines) {
    glLineWidth(kLineWidth);
    glBegin(GL_LINES);
    for (const HudLine& line : lines) {
        glColor3ub(line.rgb[0], line.rgb[1], line.rgb[2]);
        glVertex2f(line.from.x, line.from.y);
        glVertex2f(line.to.x, line.to.y);
    }
    glEnd();
}

// The raster position takes the colour current when it is set; bitmaps count y from the bottom.
void drawText(const std::string& text, cv::Point2f at, cv::Vec3b rgb, cv::Size window) {
    glColor3ub(rgb[0], rgb[1], rgb[2]);
    glWindowPos2i(cvRound(at.x), window.height - cvRound(at.y));
    glutBitmapString(kFont, reinterpret_cast<const unsigned char*>(text.c_str()));
}

}  // namespace

void drawHud(const HudPicture& picture, cv::Size window) {
    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glViewport(0, 0, window.width, window.height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, window.width, window.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    drawLines(picture.lines);
    for (const HudText& text : picture.texts) drawText(text.text, text.at, text.rgb, window);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
