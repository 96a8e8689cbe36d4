#pragma once

// Graphics set-up once the window, and with it the GL context, exists.
void initGraphics();

// Keeps a redisplay pending so that frames are processed back to back.
void idle();

// Escape leaves the main loop; with --hud, so does q, and space and s pause and save a snapshot
// (see keyAction). Every other key is ignored.
void keyboard(unsigned char key, int x, int y);
