#pragma once

// Creates, once per process, a visible 640 by 360 double-buffered window with a depth buffer
// on the current DISPLAY, makes its GL context current, loads the GL entry points and starts
// the image library that loads textures.
void ensureGlWindow();
