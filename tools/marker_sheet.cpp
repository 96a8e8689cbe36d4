/*
 * Lays markers out on pages at their printed size and renders the pages as grey images or SVG
 * documents. A layout function sets the lengths in one unit and fitSlots derives the columns and
 * rows. Both renderers then let pagesOf split the ids into pages, ask markerOrigin for each place
 * and write the same labelText below the marker. A layout with no columns or no rows must be
 * turned away before pages are counted or drawn.
 */
#include "marker_sheet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "marker_image.h"
#include "marker_svg.h"
#include "print_size.h"

namespace {

constexpr double kPageMarginMm = 10;  // more than most printers leave unprinted
constexpr double kSlotGapMm = 5;      // room to cut the markers apart
constexpr double kLabelBandMm = 6;
constexpr double kLabelTextMm = 3;  // height of the label's digits

std::string lowerCase(std::string text) {
    // tolower is defined only for unsigned char values and EOF, so a plain char that is negative
    // must not reach it.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// n slots need n * slot + (n - 1) * gap between the margins, which solves to the division below.
// For markers of 40 mm on A4, the width gives (210 - 20 + 5) / 45 = 4.3, so 4 columns, and the
// height, with the label in each slot, gives 282 / 51 = 5.5, so 5 rows. A page smaller than its
// margins gives 0, not a negative count.
SheetLayout fitSlots(SheetLayout layout) {
    // A hair of slack, so that slots that fit exactly are not lost to rounding.
    const auto fit = [&](double room, double slot) {
        return std::max(0,
                        static_cast<int>(std::floor(
                            (room - 2 * layout.margin + layout.gap) / (slot + layout.gap) + 1e-9)));
    };
    layout.columns = fit(layout.page.width, layout.markerSide);
    layout.rows = fit(layout.page.height, layout.markerSide + layout.labelHeight);
    return layout;
}

std::string labelText(int id, double squareMm) {
    return std::to_string(id) + "  " + millimetresText(squareMm) + " mm";
}

// Pages of count markers, each page made by pageOf from the index range it holds.
template <typename Page, typename PageOf>
std::vector<Page> pagesOf(const SheetLayout& layout, int count, PageOf pageOf) {
    // Ranges are half-open and the last may be short: 45 markers at 20 a page give 0 to 20, 20 to
    // 40 and 40 to 45. The step must be above zero for the loop to advance, and a count of zero
    // gives no pages.
    std::vector<Page> pages;
    for (int first = 0; first < count; first += layout.markersPerPage()) {
        pages.push_back(pageOf(first, std::min(count, first + layout.markersPerPage())));
    }
    return pages;
}

}  // namespace

const char kPageSizeNames[] = "A4 or Letter";

std::optional<PageSize> pageSizeNamed(const std::string& name) {
    const std::string lower = lowerCase(name);
    if (lower == "a4") return PageSize{"A4", {210, 297}};
    if (lower == "letter") return PageSize{"Letter", {215.9, 279.4}};
    return std::nullopt;
}

// Needs at least one column, as it divides by columns. Four markers of 40 mm with gaps of 5 on A4
// leave 35 mm, so left is 17.5 rounded down to 17. Rows are not centred but start at the top
// margin.
cv::Point2d SheetLayout::markerOrigin(int indexOnPage) const {
    // The columns centred across the page, in whole units so that pixels stay whole.
    const double left = std::floor((page.width - columns * (markerSide + gap) + gap) / 2);
    const int column = indexOnPage % columns, row = indexOnPage / columns;
    return {left + column * (markerSide + gap), margin + row * (markerSide + labelHeight + gap)};
}

SheetLayout sheetLayoutInMillimetres(cv::Size2d pageMm, double squareMm) {
    SheetLayout layout;
    layout.page = pageMm;
    layout.margin = kPageMarginMm;
    layout.gap = kSlotGapMm;
    // Scales the black square up to the whole marker image, since slots are fitted with the white
    // margin included.
    layout.markerSide = squareMm * kMarkerImageCells / kMarkerSquareCells;
    layout.labelHeight = kLabelBandMm;
    return fitSlots(layout);
}

SheetLayout sheetLayoutInPixels(cv::Size2d pageMm, int cellPixels, double dpi) {
    SheetLayout layout;
    layout.page = cv::Size2d(pixelsForMillimetres(pageMm.width, dpi),
                             pixelsForMillimetres(pageMm.height, dpi));
    layout.margin = pixelsForMillimetres(kPageMarginMm, dpi);
    layout.gap = pixelsForMillimetres(kSlotGapMm, dpi);
    // An exact multiple of the cell count, which lets drawSheetPages get cellPixels back by
    // division.
    layout.markerSide = kMarkerImageCells * cellPixels;
    layout.labelHeight = pixelsForMillimetres(kLabelBandMm, dpi);
    return fitSlots(layout);
}

// Rounds up: 45 markers at 20 a page give 64 / 20 = 3, and none give 0. The layout must hold at
// least one marker a page.
int sheetPageCount(const SheetLayout& layout, int count) {
    return (count + layout.markersPerPage() - 1) / layout.markersPerPage();
}

std::vector<cv::Mat> drawSheetPages(const std::vector<int>& ids, const SheetLayout& pixels,
                                    double squareMm) {
    const int cellPixels = cvRound(pixels.markerSide) / kMarkerImageCells;
    // Takes the text's share of the band from the millimetre constants, so no dpi is needed: a
    // band of 71 pixels gives 35.5.
    const double textPixels = pixels.labelHeight * kLabelTextMm / kLabelBandMm;
    const auto pageOf = [&](int first, int end) {
        cv::Mat page(cvRound(pixels.page.height), cvRound(pixels.page.width), CV_8UC1,
                     cv::Scalar(255));
        for (int i = first; i < end; ++i) {
            const cv::Point origin = pixels.markerOrigin(i - first);
            const cv::Mat marker = drawMarkerImage(ids[i], cellPixels);
            marker.copyTo(page(cv::Rect(origin, marker.size())));

            // Digits textPixels tall, narrowed to the marker's width if they are too wide.
            const std::string label = labelText(ids[i], squareMm);
            int baseline = 0;
            // Measured at scale 1, so that dividing the wanted height and width by it gives the
            // scale directly. The text is measured again below because the final thickness also
            // affects its size.
            const cv::Size unit = cv::getTextSize(label, cv::FONT_HERSHEY_SIMPLEX, 1, 1, &baseline);
            const double scale = std::min(textPixels / unit.height, pixels.markerSide / unit.width);
            const int thickness = std::max(1, cvRound(scale * 2));
            const cv::Size text =
                cv::getTextSize(label, cv::FONT_HERSHEY_SIMPLEX, scale, thickness, &baseline);
            // putText takes the left end of the baseline. Half of band plus text centres the
            // label: for a band of 71 and text of 35 the baseline is 53 below the marker, with 18
            // free above and below the digits.
            const cv::Point bottomLeft(
                origin.x + (marker.cols - text.width) / 2,
                origin.y + marker.rows + cvRound((pixels.labelHeight + text.height) / 2));
            cv::putText(page, label, bottomLeft, cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(0),
                        thickness, cv::LINE_AA);
        }
        return page;
    };
    return pagesOf<cv::Mat>(pixels, static_cast<int>(ids.size()), pageOf);
}

std::vector<std::string> svgSheetPages(const std::vector<int>& ids, const SheetLayout& millimetres,
                                       double squareMm) {
    // Digits are about 0.73 of the font size tall and 0.64 wide in common sans-serif faces; an
    // SVG writer cannot measure the text, so the label is fitted to the marker by that estimate.
    constexpr double kDigitHeightEm = 0.73, kDigitWidthEm = 0.64;
    const auto pageOf = [&](int first, int end) {
        // The page size serves as viewBox too, so one user unit is one millimetre and the layout's
        // numbers are written unscaled.
        std::string page = svgDocumentStart(millimetres.page, millimetres.page);
        for (int i = first; i < end; ++i) {
            const cv::Point2d origin = millimetres.markerOrigin(i - first);
            page += markerSvgElement(ids[i], origin, millimetres.markerSide);
            const std::string label = labelText(ids[i], squareMm);
            // The height limit is 3 / 0.73, about 4.1. A label of 8 characters under a marker of
            // 10 mm is held to 10 / (0.64 * 8), about 1.95, instead.
            const double fontSize =
                std::min(kLabelTextMm / kDigitHeightEm,
                         millimetres.markerSide / (kDigitWidthEm * label.size()));
            // SVG places text by its baseline: digits 3 mm tall in a band of 6 sit 4.5 mm below
            // the marker, leaving 1.5 mm on either side.
            const double baseline = origin.y + millimetres.markerSide +
                                    (millimetres.labelHeight + kDigitHeightEm * fontSize) / 2;
            // xml:space keeps the two spaces between the id and the side.
            page += "<text xml:space=\"preserve\" x=\"" +
                    svgNumber(origin.x + millimetres.markerSide / 2) + "\" y=\"" +
                    svgNumber(baseline) + "\" font-family=\"sans-serif\" font-size=\"" +
                    svgNumber(fontSize) + "\" text-anchor=\"middle\">" + label + "</text>\n";
        }
        return page + "</svg>\n";
    };
    return pagesOf<std::string>(millimetres, static_cast<int>(ids.size()), pageOf);
}
