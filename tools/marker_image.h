#pragma once

#include <array>
#include <opencv2/core.hpp>

#include "bit_grid.h"
#include "quad.h"

// A printed marker is a square of cells: the code, a black border around it, and a band of
// white paper around the border so that the border stands out from whatever lies behind it.
constexpr int kMarkerMarginCells = 1;
constexpr int kMarkerBorderCells = 1;
constexpr int kMarkerImageCells =
    arv::detail::kBitGridSize + 2 * (kMarkerBorderCells + kMarkerMarginCells);
// The black square, the border's outer edge: its side is the marker's unit of length in poses.
constexpr int kMarkerSquareCells = arv::detail::kBitGridSize + 2 * kMarkerBorderCells;

// How far the outer edge of the black border lies in from each edge of a marker image, as a
// fraction of the image side. The border's outer corners are what a detector reports.
constexpr double kBorderInsetFraction = static_cast<double>(kMarkerMarginCells) / kMarkerImageCells;

// Grey image (CV_8UC1, white 255, black 0) of marker id, kMarkerImageCells cells of cellPixels
// on a side, white margin included.
cv::Mat drawMarkerImage(int id, int cellPixels);

// Marker id as the marker printer writes an image side pixels wide (at least
// kMarkerImageCells): the marker image of the whole cells that fit, centred on white.
cv::Mat markerOfSide(int id, int side);

// True when no quarter turn of id's code is a valid code, so that a detector can tell both
// which marker it sees and which way up the marker is.
bool isOrientableMarker(int id);

// Four corners of a square as it appears in a frame, in the order of the marker image's
// top-left, top-right, bottom-right and bottom-left corners; pixel centres at whole coordinates.
using MarkerQuad = arv::detail::Quad;

// Where the outer edge of the printed image (white margin included) lies when the outer
// corners of its black border appear at border: the view of the border square, carried on
// out to the image's own corners. inset is how far in the border lies, as a fraction of the
// image side (another kind of printed square may have its own).
MarkerQuad printedEdgeAroundBorder(const MarkerQuad& border, double inset = kBorderInsetFraction);

// Lays printed (a marker image or any other printed page, grey or colour like frame) over frame
// so that its outer edge lands on outerEdge.
void pasteMarker(cv::Mat& frame, const cv::Mat& printed, const MarkerQuad& outerEdge);
