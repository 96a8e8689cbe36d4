/*
 * Draws what detection found as new colour pictures, leaving the frames and tiles passed in
 * unchanged. The frame drawings start from a half-bright BGR copy of the grey frame and lay
 * outlines and ids over it; markers are first split into quads and ids so that they share the
 * quads' drawing. The tiled picture is sized in one function and filled in another, both from the
 * same gap and label constants, so a change of layout must be made in both.
 */
#include "debug_images.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <string>

namespace arv::detail {

namespace {

// Blue in BGR order. Sampled cells are drawn with three equal channels, so no grey value can look
// like it.
const cv::Scalar kOutsideColour(255, 0, 0);
constexpr double kFontScale = 0.5;

// Halves each grey level (200 becomes 100), then spreads it over three channels, without which the
// drawings on top could not be coloured.
cv::Mat dimmedFrame(const cv::Mat& gray) {
    cv::Mat dimmed, colour;
    gray.convertTo(dimmed, CV_8UC1, 0.5);
    cv::cvtColor(dimmed, colour, cv::COLOR_GRAY2BGR);
    return colour;
}

const cv::Scalar& idColour(int id) { return id == -1 ? kUnreadColour : kReadColour; }

// The id written with its middle at centre, on black so that it reads over any drawing.
void writeId(cv::Mat& image, int id, cv::Point2f centre) {
    const std::string text = std::to_string(id);
    int baseline = 0;
    const cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, kFontScale, 1, &baseline);
    // putText starts from the left end of the text's baseline, so a text 20 wide and 10 high
    // centred at (100, 50) starts at (90, 55). size.height leaves out what hangs below the
    // baseline, which is why the box adds it separately.
    const cv::Point origin(cvRound(centre.x) - size.width / 2, cvRound(centre.y) + size.height / 2);
    const cv::Point padding(2, 2);
    cv::rectangle(image, origin - cv::Point(0, size.height) - padding,
                  origin + cv::Point(size.width, baseline) + padding, cv::Scalar::all(0),
                  cv::FILLED);
    cv::putText(image, text, origin, cv::FONT_HERSHEY_SIMPLEX, kFontScale, idColour(id), 1);
}

void outline(cv::Mat& image, const Quad& quad, const cv::Scalar& colour) {
    std::vector<cv::Point> corners;
    for (const cv::Point2f& corner : quad)
        corners.emplace_back(cvRound(corner.x), cvRound(corner.y));
    cv::polylines(image, corners, true, colour, 1);
}

}  // namespace

cv::Mat drawContours(const cv::Mat& gray, const std::vector<std::vector<cv::Point>>& contours) {
    cv::Mat image = dimmedFrame(gray);
    cv::drawContours(image, contours, -1, kShapeColour, 1);
    return image;
}

cv::Mat drawOutlines(const cv::Mat& gray, const std::vector<Quad>& quads) {
    cv::Mat image = dimmedFrame(gray);
    for (const Quad& quad : quads) outline(image, quad, kShapeColour);
    return image;
}

cv::Mat drawIdentifiedQuads(const cv::Mat& gray, const std::vector<Quad>& quads,
                            const std::vector<int>& ids) {
    cv::Mat image = dimmedFrame(gray);
    // ids is read by the index of the quad, so it needs at least as many entries as quads.
    for (size_t i = 0; i < quads.size(); ++i) {
        outline(image, quads[i], idColour(ids[i]));
        // At the first corner: squares nested in one another share a centre.
        writeId(image, ids[i], quads[i][0]);
    }
    return image;
}

cv::Mat drawIdentifiedMarkers(const cv::Mat& gray, const std::vector<Marker>& markers) {
    std::vector<Quad> quads;
    std::vector<int> ids;
    for (const Marker& marker : markers) {
        Quad& quad = quads.emplace_back();
        std::copy(marker.corners.begin(), marker.corners.end(), quad.begin());
        ids.push_back(marker.id);
    }
    return drawIdentifiedQuads(gray, quads, ids);
}

cv::Size tiledSize(int tileCount, cv::Size tileSize) {
    // Nine tiles give 8 columns and (9 + 7) / 8 = 2 rows; three give 3 columns and 1 row. The
    // lower bounds of 1 keep one place for an empty list.
    const int columns = std::clamp(tileCount, 1, kTilesPerRow);
    const int rows = std::max(1, (tileCount + kTilesPerRow - 1) / kTilesPerRow);
    return {columns * (tileSize.width + kTileGap),
            rows * (tileSize.height + kTileLabelHeight + kTileGap)};
}

cv::Mat tileLabelled(const std::vector<cv::Mat>& tiles, const std::vector<int>& ids,
                     cv::Size tileSize) {
    cv::Mat image(tiledSize(static_cast<int>(tiles.size()), tileSize), CV_8UC3, cv::Scalar::all(0));
    const cv::Size place(tileSize.width + kTileGap, tileSize.height + kTileLabelHeight + kTileGap);
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Places fill row by row: tile 9, counted from 0, goes to column 1 of row 1.
        const cv::Point origin(static_cast<int>(i % kTilesPerRow) * place.width,
                               static_cast<int>(i / kTilesPerRow) * place.height);
        cv::Mat colour = tiles[i];
        // colour shares the tile's pixels until here; the change to three channels gives it a
        // buffer of its own, so the caller's tile stays grey.
        if (colour.channels() == 1) cv::cvtColor(tiles[i], colour, cv::COLOR_GRAY2BGR);
        // The target is a fixed part of image, so the tile must measure exactly tileSize.
        colour.copyTo(image(cv::Rect(origin, tileSize)));
        const cv::Point2f labelCentre(origin.x + tileSize.width / 2.0f,
                                      origin.y + tileSize.height + kTileLabelHeight / 2.0f);
        writeId(image, ids[i], labelCentre);
    }
    if (tiles.empty()) {
        cv::putText(image, "none", cv::Point(4, tileSize.height / 2), cv::FONT_HERSHEY_SIMPLEX,
                    kFontScale, cv::Scalar::all(255), 1);
    }
    return image;
}

cv::Mat cellsImage(const CellValues& cells) {
    cv::Mat image(kSampledCells * kCellPixels, kSampledCells * kCellPixels, CV_8UC3);
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            const float value = cells[row][col];
            // NaN marks a cell without a sample and has to be caught before it is used as a grey
            // level.
            const cv::Scalar colour = std::isnan(value) ? kOutsideColour : cv::Scalar::all(value);
            image(cv::Rect(col * kCellPixels, row * kCellPixels, kCellPixels, kCellPixels))
                .setTo(colour);
        }
    }
    return image;
}

}  // namespace arv::detail
