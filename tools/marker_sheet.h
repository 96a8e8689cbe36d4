#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

// Markers at their printed size laid out on pages of paper, each with its id and its black
// square's side under it, as PNG images or SVG documents.

// The page sizes by name, for messages.
extern const char kPageSizeNames[];

struct PageSize {
    std::string name;  // as printers name it
    cv::Size2d mm;
};

// The page called name (A4 or Letter, in any case), if it is one.
std::optional<PageSize> pageSizeNamed(const std::string& name);

// Rows and columns of slots on a page, in one unit throughout (pixels or millimetres): each slot
// a marker image, white margin included, over a band for its label, slots a gap apart inside a
// margin that printers leave blank.
struct SheetLayout {
    cv::Size2d page;
    double margin = 0;
    double gap = 0;
    double markerSide = 0;
    double labelHeight = 0;
    int columns = 0;  // 0 when no marker fits across, as rows when none fits down
    int rows = 0;

    int markersPerPage() const { return columns * rows; }
    // Top-left corner of the indexOnPage-th marker image, row by row.
    cv::Point2d markerOrigin(int indexOnPage) const;
};

// The layout of markers whose black square prints squareMm wide on a page of pageMm, in
// millimetres.
SheetLayout sheetLayoutInMillimetres(cv::Size2d pageMm, double squareMm);

// The same in pixels at dpi, each marker cell cellPixels wide: the page, margin, gap and label
// band to the nearest pixel.
SheetLayout sheetLayoutInPixels(cv::Size2d pageMm, int cellPixels, double dpi);

// How many pages count markers take.
int sheetPageCount(const SheetLayout& layout, int count);

// Grey pages (white 255, black 0) of a pixel layout; each label gives squareMm, the side the
// black squares print at.
std::vector<cv::Mat> drawSheetPages(const std::vector<int>& ids, const SheetLayout& pixels,
                                    double squareMm);

// SVG documents of a millimetre layout.
std::vector<std::string> svgSheetPages(const std::vector<int>& ids, const SheetLayout& millimetres,
                                       double squareMm);
