#pragma once

#include "wallpapers.h"

// How much a pose harness runs: all of it, a part (--quick) or a glance (--smoke), read from a
// command line that may hold only those words.
struct HarnessSize {
    bool quick = false;
    bool smoke = false;
};

// The size the command line asks for; false, with usage printed on standard error, for any
// other word.
bool readHarnessSize(int argc, char** argv, const char* usage, HarnessSize& size);

// Whether the wallpaper photographs the scenes are laid over are installed; when not, says so
// on standard output in the program's name (it then has nothing to measure).
bool wallpapersInstalled(const Wallpapers& wallpapers, const char* program);
