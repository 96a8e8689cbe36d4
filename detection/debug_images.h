#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "cell_sampling.h"
#include "marker.h"
#include "quad.h"

namespace arv::detail {

// Pictures of what the detection stages found, for a trace's debug images (colour, BGR).
// Drawings lie over the grey frame, dimmed so that they stand out. An id is written in
// kReadColour where a code was read, and -1 in kUnreadColour where none was.

const cv::Scalar kReadColour(0, 255, 0);
const cv::Scalar kUnreadColour(0, 0, 255);
const cv::Scalar kShapeColour(0, 255, 255);

cv::Mat drawContours(const cv::Mat& gray, const std::vector<std::vector<cv::Point>>& contours);
cv::Mat drawOutlines(const cv::Mat& gray, const std::vector<Quad>& quads);
// Each quad outlined in the colour of its id (an entry of ids), the id written at its first
// corner.
cv::Mat drawIdentifiedQuads(const cv::Mat& gray, const std::vector<Quad>& quads,
                            const std::vector<int>& ids);
cv::Mat drawIdentifiedMarkers(const cv::Mat& gray, const std::vector<Marker>& markers);

// Tiles, all of tileSize, in rows of kTilesPerRow, each with its id written under it. Without
// tiles, one empty place says so.
constexpr int kTilesPerRow = 8;
constexpr int kTileLabelHeight = 20;
constexpr int kTileGap = 4;
cv::Mat tileLabelled(const std::vector<cv::Mat>& tiles, const std::vector<int>& ids,
                     cv::Size tileSize);
cv::Size tiledSize(int tileCount, cv::Size tileSize);

// A marker's sampled cells as grey squares kCellPixels a side; cells outside the image blue.
constexpr int kCellPixels = 10;
cv::Mat cellsImage(const CellValues& cells);

}  // namespace arv::detail
