/*
 * Turns a grid of consecutively numbered markers into a printable board and the description that
 * goes with it. A BoardLayout is built in one unit, by boardInMillimetres or boardInPixels, and
 * the drawing and describing functions then take positions from its squareOrigin and size. A pixel
 * layout goes to drawBoardImage and a millimetre layout to boardSvgElements, while
 * boardDescription takes either, since it scales what boardMarkers returns.
 */
#include "marker_board.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "marker_image.h"
#include "marker_svg.h"
#include "print_size.h"

namespace {

// Finer than any printer places ink, so that the description's numbers stay short.
constexpr double kDescriptionStepMm = 1e-4;
// Enough digits for any board up to kMaxImageSide pixels or ten metres at that step.
constexpr int kDescriptionDigits = 10;

// Rounding to whole steps moves a length by at most 0.00005 mm: 33.333333 becomes 333333 steps,
// written as 33.3333.
double descriptionNumber(double mm) {
    return std::round(mm / kDescriptionStepMm) * kDescriptionStepMm;
}

}  // namespace

// The whole text must match, so a sign or a trailing space gives none. 0x3 and 17x2 have the right
// form but fail the range check.
std::optional<cv::Size> boardGridNamed(const std::string& text) {
    // At most two digits, so that the numbers fit an int before their range is checked.
    static const std::regex kForm(R"((\d{1,2})x(\d{1,2}))");
    std::smatch match;
    if (!std::regex_match(text, match, kForm)) return std::nullopt;
    const cv::Size grid(std::stoi(match[1]), std::stoi(match[2]));
    if (std::min(grid.width, grid.height) < 1 ||
        std::max(grid.width, grid.height) > kMaxBoardMarkersAcross) {
        return std::nullopt;
    }
    return grid;
}

cv::Size2d BoardLayout::size() const {
    // Each marker is counted with a gap after it, so the last gap comes off again: four squares of
    // 30 with gaps and margins of 5 take 4 * 35 - 5 + 10 = 145.
    const auto across = [&](int markers) { return markers * (side + gap) - gap + 2 * margin; };
    return {across(grid.width), across(grid.height)};
}

cv::Point2d BoardLayout::squareOrigin(int index) const {
    const int column = index % grid.width, row = index / grid.width;
    return {margin + column * (side + gap), margin + row * (side + gap)};
}

BoardLayout boardInMillimetres(cv::Size grid, int firstId, double squareMm, double gapMm) {
    BoardLayout layout;
    layout.grid = grid;
    layout.firstId = firstId;
    layout.side = squareMm;
    layout.gap = gapMm;
    // cellPixels stays 0, which drawMarkerImage refuses, so this layout cannot go to
    // drawBoardImage.
    layout.margin = squareMm * kMarkerMarginCells / kMarkerSquareCells;
    return layout;
}

BoardLayout boardInPixels(cv::Size grid, int firstId, int cellPixels, double gapMm, double dpi) {
    BoardLayout layout;
    layout.grid = grid;
    layout.firstId = firstId;
    layout.side = kMarkerSquareCells * cellPixels;
    // Only the gap needs rounding: side and margin are whole multiples of cellPixels.
    layout.gap = pixelsForMillimetres(gapMm, dpi);
    layout.margin = kMarkerMarginCells * cellPixels;
    layout.cellPixels = cellPixels;
    return layout;
}

std::vector<int> unorientableBoardIds(const BoardLayout& layout) {
    std::vector<int> ids;
    for (int id = layout.firstId; id <= layout.lastId(); ++id) {
        if (!isOrientableMarker(id)) ids.push_back(id);
    }
    return ids;
}

cv::Mat drawBoardImage(const BoardLayout& pixels) {
    const cv::Size2d size = pixels.size();
    cv::Mat board(cvRound(size.height), cvRound(size.width), CV_8UC1, cv::Scalar(255));
    for (int i = 0; i < pixels.count(); ++i) {
        // Each marker image with its own white margin, which overlaps only its neighbours' paper
        // since the gap is at least a cell.
        const cv::Mat marker = drawMarkerImage(pixels.firstId + i, pixels.cellPixels);
        // Stepping back by the margin puts marker 0 at (0, 0) and makes the last image end exactly
        // at the board's right and bottom edges, so no rectangle leaves the board.
        const cv::Point2d origin =
            pixels.squareOrigin(i) - cv::Point2d(pixels.margin, pixels.margin);
        marker.copyTo(
            board(cv::Rect(cv::Point(cvRound(origin.x), cvRound(origin.y)), marker.size())));
    }
    return board;
}

std::string boardSvgElements(const BoardLayout& millimetres, cv::Point2d origin) {
    const double markerSide = millimetres.side + 2 * millimetres.margin;
    std::string elements;
    for (int i = 0; i < millimetres.count(); ++i) {
        const cv::Point2d square = origin + millimetres.squareOrigin(i);
        elements += markerSvgElement(millimetres.firstId + i,
                                     square - cv::Point2d(millimetres.margin, millimetres.margin),
                                     markerSide);
    }
    return elements;
}

// Layouts count y downward, hence the swapped subtraction for y. Two squares of 30 side by side
// with a gap of 10 and margins of 5 make a board of 80 by 40: their centres at x 20 and 60 become
// -20 and 20, both with y 0.
std::vector<arv::BoardMarker> boardMarkers(const BoardLayout& layout, double unitScale) {
    const cv::Point2d centre = cv::Point2d(layout.size()) / 2;
    std::vector<arv::BoardMarker> markers;
    for (int i = 0; i < layout.count(); ++i) {
        const cv::Point2d square =
            layout.squareOrigin(i) + cv::Point2d(layout.side, layout.side) / 2;
        markers.push_back({layout.firstId + i,
                           {(square.x - centre.x) * unitScale, (centre.y - square.y) * unitScale},
                           layout.side * unitScale});
    }
    return markers;
}

std::string boardDescription(const std::string& name, const BoardLayout& layout, double mmPerUnit) {
    YAML::Emitter out;
    out.SetDoublePrecision(kDescriptionDigits);
    out << YAML::BeginMap << YAML::Key << "board" << YAML::Value << YAML::Flow << YAML::BeginMap
        << YAML::Key << "name" << YAML::Value << name << YAML::Key << "unit" << YAML::Value << "mm"
        << YAML::EndMap << YAML::Key << "markers" << YAML::Value << YAML::BeginSeq;
    for (const arv::BoardMarker& marker : boardMarkers(layout, mmPerUnit)) {
        // Flow holds for the next group only, so the list stays in block style with one marker to
        // a line.
        out << YAML::Flow << YAML::BeginMap << YAML::Key << "id" << YAML::Value << marker.id
            << YAML::Key << "center" << YAML::Value << YAML::Flow << YAML::BeginSeq
            << descriptionNumber(marker.center[0]) << descriptionNumber(marker.center[1])
            << YAML::EndSeq << YAML::Key << "side" << YAML::Value << descriptionNumber(marker.side)
            << YAML::EndMap;
    }
    out << YAML::EndSeq << YAML::EndMap;
    return std::string(out.c_str()) + "\n";
}
