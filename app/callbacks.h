#pragma once

// Graphics set-up once the window, and with it the GL context, exists.
void initGraphics();

// Keeps a redisplay pending so that frames are processed back to back.
void idle();

// Escape leaves the main loop; every other key is ignored.
void keyboard(unsigned char key, int x, int y);
