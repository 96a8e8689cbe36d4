/*
 * Writes markers as SVG text in which cells are the unit of drawing and the enclosing document
 * sets the printed size. svgDocumentStart opens a root element that its caller must close, whereas
 * markerSvgElement returns a closed element, so several can follow one another in a document.
 * Lengths that may be fractions go through svgNumber.
 */
#include "marker_svg.h"

#include <cstdio>

#include "marker_image.h"

// The fixed format has a decimal point, so stripping zeros stops there: 100.0000 becomes 100, not
// 1. A tiny negative such as -0.00001 is printed as -0.0000 and ends up as 0.
std::string svgNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string result = text;
    result.erase(result.find_last_not_of('0') + 1);
    if (result.back() == '.') result.pop_back();
    return result == "-0" ? "0" : result;
}

std::string svgDocumentStart(cv::Size2d sizeMm, cv::Size2d viewBox) {
    const std::string width = svgNumber(viewBox.width), height = svgNumber(viewBox.height);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           svgNumber(sizeMm.width) + "mm\" height=\"" + svgNumber(sizeMm.height) +
           "mm\" viewBox=\"0 0 " + width + " " + height + "\">\n<rect width=\"" + width +
           "\" height=\"" + height + "\" fill=\"#fff\"/>\n";
}

std::string markerSvgElement(int id, cv::Point2d origin, double side) {
    // A nested viewport in cell units, which places and scales the marker without a transform.
    const std::string cells = std::to_string(kMarkerImageCells);
    std::string element = "<svg x=\"" + svgNumber(origin.x) + "\" y=\"" + svgNumber(origin.y) +
                          "\" width=\"" + svgNumber(side) + "\" height=\"" + svgNumber(side) +
                          "\" viewBox=\"0 0 " + cells + " " + cells + "\">\n";
    const int square = kMarkerMarginCells;
    element += "<rect x=\"" + std::to_string(square) + "\" y=\"" + std::to_string(square) +
               "\" width=\"" + std::to_string(kMarkerSquareCells) + "\" height=\"" +
               std::to_string(kMarkerSquareCells) + "\" fill=\"#000\"/>\n";
    // The image at a pixel a cell is the one source of which cells are white.
    const cv::Mat image = drawMarkerImage(id, 1);
    std::string runs;
    for (int row = square; row < square + kMarkerSquareCells; ++row) {
        // No increment here, since both the black branch and the run loop move col on.
        for (int col = square; col < square + kMarkerSquareCells;) {
            if (!image.at<unsigned char>(row, col)) {
                ++col;
                continue;
            }
            const int start = col;
            while (col < square + kMarkerSquareCells && image.at<unsigned char>(row, col)) ++col;
            if (!runs.empty()) runs += ' ';
            // A closed rectangle one cell high: white cells 3 to 5 of row 2 give M3 2h3v1h-3z.
            runs += "M" + std::to_string(start) + " " + std::to_string(row) + "h" +
                    std::to_string(col - start) + "v1h-" + std::to_string(col - start) + "z";
        }
    }
    // A code of no white cells has no path: an empty one is an error in SVG 1.1.
    if (!runs.empty()) element += "<path fill=\"#fff\" d=\"" + runs + "\"/>\n";
    return element + "</svg>\n";
}

std::string markerSvgDocument(int id, double squareMm) {
    const double sideMm = squareMm * kMarkerImageCells / kMarkerSquareCells;
    // Used both as the viewBox and as the marker's side, so the nested viewport scales one to one
    // and only sideMm sets the printed size.
    const double cells = kMarkerImageCells;
    return svgDocumentStart({sideMm, sideMm}, {cells, cells}) +
           markerSvgElement(id, {0, 0}, cells) + "</svg>\n";
}
