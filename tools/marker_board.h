#pragma once

#include <arviewer/board.h>

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

// A board: a grid of markers with consecutive ids, row by row from the top left, that content
// can be anchored on as long as any of them is seen. Laid out in one unit throughout (pixels or
// millimetres), drawn as a PNG image or SVG elements, and described in a YAML file in
// millimetres for a scene file to name.

// Boards from 1 to this many markers across and down: more would be markers too small to read
// on any page.
constexpr int kMaxBoardMarkersAcross = 16;

// The grid written COLSxROWS (4x3: 4 across, 3 down), each from 1 to kMaxBoardMarkersAcross;
// none for any other text.
std::optional<cv::Size> boardGridNamed(const std::string& text);

struct BoardLayout {
    cv::Size grid;       // markers across and down
    int firstId = 0;     // of the top-left marker
    double side = 0;     // of each black square
    double gap = 0;      // paper between neighbouring black squares
    double margin = 0;   // paper around the outer squares: a marker's own white margin
    int cellPixels = 0;  // of a pixel layout; 0 in millimetres

    int count() const { return grid.area(); }
    int lastId() const { return firstId + count() - 1; }
    // The whole board, margin included.
    cv::Size2d size() const;
    // Top-left corner of the index-th black square (row by row) from the board's top left.
    cv::Point2d squareOrigin(int index) const;
};

// A board whose black squares print squareMm wide, gapMm apart, in millimetres.
BoardLayout boardInMillimetres(cv::Size grid, int firstId, double squareMm, double gapMm);

// The same in pixels at dpi, each marker cell cellPixels wide and the gap to the nearest pixel.
BoardLayout boardInPixels(cv::Size grid, int firstId, int cellPixels, double gapMm, double dpi);

// The board's ids that do not show which way up they are (see isOrientableMarker), in order.
std::vector<int> unorientableBoardIds(const BoardLayout& layout);

// Grey image (white 255, black 0) of a pixel layout: each marker exactly the marker image of its
// cell size, the board's margin around them.
cv::Mat drawBoardImage(const BoardLayout& pixels);

// The SVG elements of a millimetre layout's markers, the board's top-left corner at origin.
std::string boardSvgElements(const BoardLayout& millimetres, cv::Point2d origin);

// The board's markers in its own frame, in the layout's unit times unitScale: centres from the
// board's centre with x to the right and y up, toward the printed top.
std::vector<arv::BoardMarker> boardMarkers(const BoardLayout& layout, double unitScale = 1.0);

// The board's description as YAML: its name and unit, and each marker's id, centre and black
// square's side in millimetres (mmPerUnit of the layout's unit), as boardMarkers gives them.
std::string boardDescription(const std::string& name, const BoardLayout& layout, double mmPerUnit);
