/*
 * Start-up checks that print their own message and return false, leaving the exit to the caller.
 */
#include "harness_start.h"

#include <cstdio>
#include <string>

// Flags are only ever set, so both words may be given, and those before a rejected word stay set.
bool readHarnessSize(int argc, char** argv, const char* usage, HarnessSize& size) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word != "--quick" && word != "--smoke") {
            std::fputs(usage, stderr);
            return false;
        }
        (word == "--smoke" ? size.smoke : size.quick) = true;
    }
    return true;
}

bool wallpapersInstalled(const Wallpapers& wallpapers, const char* program) {
    if (!wallpapers.empty()) return true;
    std::printf(
        "%s: no wallpaper photographs installed (plasma-workspace-wallpapers); nothing to "
        "measure\n",
        program);
    return false;
}
