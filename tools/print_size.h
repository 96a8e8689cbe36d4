#pragma once

#include <string>

// Lengths on paper and the pixels that print them.
constexpr double kMillimetresPerInch = 25.4;

// No image armarker writes is wider or taller than this: beyond it a mistyped size would only
// fill the memory, and no printer needs it.
constexpr int kMaxImageSide = 20000;

// Pixels that print mm millimetres at dpi dots per inch, to the nearest whole pixel.
int pixelsForMillimetres(double mm, double dpi);

// Pixels of one marker cell when the black square is to print squareMm wide at dpi: the nearest
// whole number, so that the square is the multiple of kMarkerSquareCells pixels nearest its
// true size and every cell prints alike. 0 when that is under half a pixel.
int markerCellPixels(double squareMm, double dpi);

// Millimetres that pixels print at dpi.
double millimetresForPixels(double pixels, double dpi);

// A length in millimetres as a label gives it: to a tenth, without a trailing ".0" ("50",
// "49.8").
std::string millimetresText(double mm);
