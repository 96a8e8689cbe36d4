#pragma once

#include <opencv2/core.hpp>
#include <string>

// Markers as SVG 1.1 drawings: exact at any size, for printing at a known size.

// A number as SVG text: four decimals at most, no trailing zeros.
std::string svgNumber(double value);

// Start of an SVG document of size millimetres whose user units are viewBox's (the matching end
// is "</svg>\n"), on white paper.
std::string svgDocumentStart(cv::Size2d sizeMm, cv::Size2d viewBox);

// Marker id drawn as an element whose top-left corner is at origin and whose side, white
// margin included, is side, in the enclosing user units: the black square, and the code's white
// cells merged into runs along each row as one path, since abutting shapes of their own would
// leave faint seams wherever a renderer smooths their edges.
std::string markerSvgElement(int id, cv::Point2d origin, double side);

// A whole document of marker id whose black square prints squareMm wide.
std::string markerSvgDocument(int id, double squareMm);
