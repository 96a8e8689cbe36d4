#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

// What the heads-up display draws over a window, in window pixels from its top-left corner
// (y down, pixel centres at half-pixels), with colours as red, green, blue.
struct HudLine {
    cv::Point2f from, to;
    cv::Vec3b rgb;
};

// A line of text whose baseline starts at `at`.
struct HudText {
    cv::Point2f at;
    std::string text;
    cv::Vec3b rgb;
};

struct HudPicture {
    std::vector<HudLine> lines;
    std::vector<HudText> texts;
};

// Draws the lines and then the texts (in a bitmap font) over the whole window, on top of
// whatever is there: no depth test, no program, no texture. The GL state it changes is put back.
void drawHud(const HudPicture& picture, cv::Size window);
