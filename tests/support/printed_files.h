#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

// What the tests of the marker printer share about the files it writes.

// The root element's width and height attributes of an SVG file, in millimetres; -1 when not in
// millimetres.
cv::Size2d svgSizeInMm(const std::string& path);

// Arguments the printer must refuse, with --out DIR/file added.
struct PrintRefusal {
    std::vector<std::string> arguments;
    std::string file;
};

// Runs the printer on every case at once, each in a directory of its own, and expects each
// refused as a bad command line is: status 2, one line on standard error, nothing written.
void expectRefusedWritingNothing(const std::string& printer,
                                 const std::vector<PrintRefusal>& cases);
