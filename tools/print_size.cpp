/*
 * Converts lengths on paper to pixels and back through inches, and formats them for labels.
 */
#include "print_size.h"

#include <cmath>
#include <cstdio>

#include "marker_image.h"

int pixelsForMillimetres(double mm, double dpi) {
    // 50 mm at 300 dpi is 590.55 pixels, so 591.
    return static_cast<int>(std::lround(mm / kMillimetresPerInch * dpi));
}

int markerCellPixels(double squareMm, double dpi) {
    return static_cast<int>(std::lround(squareMm / kMillimetresPerInch * dpi / kMarkerSquareCells));
}

double millimetresForPixels(double pixels, double dpi) {
    return pixels / dpi * kMillimetresPerInch;
}

std::string millimetresText(double mm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", mm);
    std::string result = text;
    // 50.04 prints as "50.0" and becomes "50"; "49.8" keeps its decimal.
    if (result.size() > 2 && result.compare(result.size() - 2, 2, ".0") == 0)
        result.resize(result.size() - 2);
    return result;
}
