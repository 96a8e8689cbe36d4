// armarker: writes printable markers, one marker, a sheet of several or pages of them at a
// printed size, as PNG images or SVG drawings, or a chessboard to calibrate a camera with.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>
#include <vector>

#include "chessboard_image.h"
#include "chessboard_option.h"
#include "marker_board.h"
#include "marker_image.h"
#include "marker_sheet.h"
#include "marker_svg.h"
#include "media_files.h"
#include "png_resolution.h"
#include "print_size.h"
#include "program_options.h"

namespace {

// The defaults 450, 50 and 100 are typed into this text, not built from the constants below, so
// changing one of those means changing the words here too.
const char kDescription[] =
    "Writes a printable marker ID (0 to 1023): the 5 by 5 code inside a black border one cell\n"
    "wide, which makes the black square of 7 by 7 cells, in a white margin one cell wide.\n"
    "Its size is PIXELS for the whole image (default 450, at least 9), or LENGTH millimetres\n"
    "for the black square printed at D dots per inch. The PNG then records D, so that printing\n"
    "it at 100 % gives that size, and cells stay whole pixels: the black square is the multiple\n"
    "of 7 pixels nearest LENGTH * D / 25.4, at most 3.5 pixels off.\n"
    "A FILE ending in .svg is a drawing in millimetres, exact at any printer's resolution: the\n"
    "black square LENGTH across (default 50), 9/7 of that with the margin.\n"
    "--sheet A4 or --sheet Letter (any case) lays the markers out at that size on pages of that\n"
    "paper, inside a 10 mm margin and 5 mm apart, each with its id and its black square's side\n"
    "under it (\"433  50 mm\", the side a PNG really prints). Markers beyond one page go on\n"
    "further pages, and FILE then takes -1, -2, ... before its ending (markers-1.png,\n"
    "markers-2.png). --sheet alone puts them on one image, three across, PIXELS each, ids\n"
    "underneath. A number after --sheet is the first ID.\n"
    "--board COLSxROWS prints a board to anchor content on: COLS by ROWS markers with ids from\n"
    "--first ID (default 0) on, row by row from the top left, their black squares LENGTH across\n"
    "(default 50) and --gap MM apart (default a fifth of LENGTH; at least a seventh, the white\n"
    "margin a marker needs), in a margin of that seventh, or centred on a page with --sheet PAGE.\n"
    "Beside FILE it writes NAME.yml (NAME is FILE without its ending): each marker's id, centre\n"
    "and side in millimetres as printed, from the board's centre, x to the right and y up. It\n"
    "refuses ids a turn of whose code reads as another valid code, since they cannot show which\n"
    "way up they lie; start the board at another ID.\n"
    "With --chessboard COLSxROWS, a chessboard with COLS by ROWS inner corners (one square more\n"
    "each way) inside a white margin one square wide, for arcalibrate; PIXELS is then one\n"
    "square's side (default 100).\n"
    "No image is written over 20000 pixels a side. FILE defaults to marker-ID.png, markers.png\n"
    "for a sheet, board-COLSxROWS-ID.png for a board, chessboard-COLSxROWS.png for a\n"
    "chessboard; the names written are printed.";

// Used for one marker, or for each marker of a sheet without a page, when neither --side nor --mm
// sets the size.
constexpr int kMarkerSide = 450;
constexpr int kChessboardSquareSide = 100;
constexpr int kSheetColumns = 3;
constexpr double kDefaultDpi = 300;
constexpr double kDefaultSquareMm = 50;
// Far beyond any printer or poster; only mistyped values come near.
constexpr double kMaxDpi = 10000;
// Bounds --gap as well as --mm.
constexpr double kMaxSquareMm = 10000;

// Checked as text, so that a number with anything after it is refused too.
std::string markerIdProblem(const std::string& text) {
    // strtol leaves end at the start when it finds no digits, and at the first character it cannot
    // use otherwise, so "12x" stops at the x and is refused. A number too large for long comes
    // back as the largest long and fails the range test. A text that passes is therefore small
    // enough for the std::stoi calls in main, which cannot throw on it.
    char* end = nullptr;
    const long id = std::strtol(text.c_str(), &end, 10);
    const bool valid =
        end != text.c_str() && *end == '\0' && id >= 0 && id <= arv::detail::kMaxMarkerId;
    return valid ? std::string()
                 : text + " is not a marker id (0 to " + std::to_string(arv::detail::kMaxMarkerId) +
                       ")";
}

// %g keeps six significant digits and drops trailing zeros: 10000 stays "10000" and 50 / 7 becomes
// "7.14286".
std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A check for a number from low to high.
std::function<std::string(const std::string&)> numberFrom(double low, double high) {
    // The option parser takes an empty string as a pass and anything else as the message to show.
    // The bounds are captured by value because the check runs during parsing, long after this call
    // has returned. "nan" fails both comparisons, so it is refused like a number out of range.
    return [low, high](const std::string& text) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        const bool valid = end != text.c_str() && *end == '\0' && value >= low && value <= high;
        return valid ? std::string()
                     : "needs a number from " + numberText(low) + " to " + numberText(high) +
                           ", not " + text;
    };
}

// Only the path's characters are lowered, so the ending must be passed in lower case: "A.SVG"
// matches ".svg". The length test keeps the iterator from starting before the path's beginning,
// and the cast is needed because std::tolower is undefined for negative char values.
bool endsWith(const std::string& path, const std::string& lowerCaseEnding) {
    if (path.size() < lowerCaseEnding.size()) return false;
    return std::equal(
        lowerCaseEnding.begin(), lowerCaseEnding.end(), path.end() - lowerCaseEnding.size(),
        [](char ending, char c) { return ending == std::tolower(static_cast<unsigned char>(c)); });
}

// A side of 450 gives a strip 75 pixels high; sides under 150 get the minimum of 24.
// pixelSheetSize and sheetOf must share this value, or the cells would not match the image.
int pixelSheetLabelHeight(int side) { return std::max(24, side / 6); }

// count must be at least 1, since no ids would mean dividing by zero columns; problemWith refuses
// an empty list first. Five ids at side 450 make 3 columns and 2 rows: 1350 by 2 * (450 + 75) =
// 1050 pixels.
cv::Size pixelSheetSize(int count, int side) {
    const int columns = std::min(kSheetColumns, count);
    const int rows = (count + columns - 1) / columns;
    return {columns * side, rows * (side + pixelSheetLabelHeight(side))};
}

// Fills a white image row by row, each cell holding a marker with its label strip beneath. At side
// 450 the fourth id (i = 3) lands in column 0 of row 1, with its origin at (0, 525).
cv::Mat sheetOf(const std::vector<int>& ids, int side) {
    const int labelHeight = pixelSheetLabelHeight(side);
    const int columns = std::min(kSheetColumns, static_cast<int>(ids.size()));
    cv::Mat sheet(pixelSheetSize(static_cast<int>(ids.size()), side), CV_8UC1, cv::Scalar(255));
    // Ties the text to the strip's height: 75 pixels give a scale of 1.875.
    const double fontScale = labelHeight / 40.0;
    for (size_t i = 0; i < ids.size(); ++i) {
        const cv::Point origin(static_cast<int>(i % columns) * side,
                               static_cast<int>(i / columns) * (side + labelHeight));
        // The marker has to be exactly side by side pixels: copyTo into a region of another size
        // allocates a new image and leaves the sheet white there.
        markerOfSide(ids[i], side).copyTo(sheet(cv::Rect(origin.x, origin.y, side, side)));
        const std::string label = std::to_string(ids[i]);
        int baseline = 0;
        const cv::Size text =
            cv::getTextSize(label, cv::FONT_HERSHEY_SIMPLEX, fontScale, 2, &baseline);
        // putText takes the left end of the text's baseline, not its top, so half the text's
        // height is added to the strip's middle to centre the digits.
        cv::putText(sheet, label,
                    cv::Point(origin.x + (side - text.width) / 2,
                              origin.y + side + (labelHeight + text.height) / 2),
                    cv::FONT_HERSHEY_SIMPLEX, fontScale, cv::Scalar(0), 2);
    }
    return sheet;
}

// Parsing fills in what the user gave; main then settles ids, side, recordDpi and out. The methods
// work their values out afresh on each call, so they follow any later change to squareMm, dpi or
// out.
struct Options {
    cv::Size chessboard;  // inner corners; empty for markers
    cv::Size board;       // markers across and down; empty for no board
    int firstId = 0;      // the board's
    // Zero can stand for "not given" here and in squareMm because the checks on both options
    // refuse anything under 0.1.
    double gapMm = 0;     // the board's; 0 when not given
    bool sheet = false;
    std::optional<PageSize> page;  // --sheet's; none for one image of PIXELS markers
    // Pixels of a whole marker image, margin included, or of one chessboard square. It stays 0
    // until main has chosen a default or derived it from --mm.
    int side = 0;
    // Kept apart from side, which ends up with a value either way; problemWith needs to know
    // whether the user asked for it.
    bool sideGiven = false;
    double squareMm = 0;  // --mm; 0 when not given
    double dpi = kDefaultDpi;
    bool recordDpi = false;  // whether PNG files record dpi
    std::string out;
    std::vector<int> ids;

    // An empty out counts as not SVG, which agrees with the .png names defaultFileName gives.
    bool svg() const { return endsWith(out, ".svg"); }
    // What SVG drawings and pages print the black square at.
    double printedSquareMm() const { return squareMm > 0 ? squareMm : kDefaultSquareMm; }
    // Cells are whole pixels, so the printed square can differ slightly from the length asked for.
    // With the defaults, 50 mm at 300 dpi is 590.6 pixels, or 84.4 a cell, which becomes 84 and a
    // square of 588. A tiny square can come out at 0, which the problem checks refuse before
    // anything is drawn.
    int cellPixels() const { return markerCellPixels(printedSquareMm(), dpi); }
    // The white margin a marker carries, which keeps its black square apart from its neighbours.
    double marginMm() const { return printedSquareMm() * kMarkerMarginCells / kMarkerSquareCells; }
    // A gap of a fifth of the side leaves room for a finger's slip between markers and keeps the
    // board compact.
    double boardGapMm() const { return gapMm > 0 ? gapMm : printedSquareMm() / 5; }
    // The layout for PNG output, built on whole-pixel cells; the gap goes in as millimetres,
    // together with the dpi to convert it.
    BoardLayout boardPixels() const {
        return boardInPixels(board, firstId, cellPixels(), boardGapMm(), dpi);
    }
    // The exact layout for SVG. Its ids are those of boardPixels, so checks on ids can use either.
    BoardLayout boardMillimetres() const {
        return boardInMillimetres(board, firstId, printedSquareMm(), boardGapMm());
    }
};

std::string idListText(const std::vector<int>& ids) {
    std::string text;
    for (const int id : ids) text += (text.empty() ? "" : ", ") + std::to_string(id);
    return text;
}

// What makes a board's options draw nothing, or an empty string.
std::string boardProblemWith(const Options& options) {
    // The parser already refuses --board with listed ids, but a number after --sheet joins ids
    // without passing through the ID option, so it has to be caught here.
    if (!options.ids.empty()) return "a board numbers its markers from --first, not from a list";
    if (options.sheet && !options.page) {
        return std::string("a board goes on one page: --sheet ") + kPageSizeNames;
    }
    // writeBoardDescription replaces the ending of out with .yml, so for such a name the
    // description would overwrite the drawing.
    if (endsWith(options.out, ".yml")) {
        return options.out + " is where the board's description goes: give the board .png or .svg";
    }
    const BoardLayout layout = options.boardMillimetres();
    // Twelve markers from 1015 would run to 1026, past 1023. This comes before the orientation
    // check below, which then looks only at valid ids.
    if (layout.lastId() > arv::detail::kMaxMarkerId) {
        return "a board of " + std::to_string(layout.count()) + " markers from " +
               std::to_string(layout.firstId) + " runs to " + std::to_string(layout.lastId()) +
               ", beyond " + std::to_string(arv::detail::kMaxMarkerId);
    }
    // A hair of slack for a gap typed as the margin's own decimals.
    if (options.boardGapMm() < options.marginMm() - 1e-6) {
        // At 50 mm the margin is 50 / 7 = 7.142857..., so a gap typed as 7.142857 passes through
        // the slack while 7 is refused. The default gap, a fifth of the side, is above a seventh
        // at any size.
        return "a gap of " + numberText(options.boardGapMm()) + " mm is under the " +
               numberText(options.marginMm()) + " mm of white a " +
               millimetresText(options.printedSquareMm()) + " mm marker needs around it";
    }
    // Drawings have no pixels, so this applies to images alone. A 0.1 mm square at 300 dpi is 1.2
    // pixels for seven cells.
    if (!options.svg() && options.cellPixels() < 1) {
        return "a black square of " + millimetresText(options.printedSquareMm()) + " mm at " +
               numberText(options.dpi) + " dpi would have cells under a pixel";
    }
    if (const std::vector<int> ids = unorientableBoardIds(layout); !ids.empty()) {
        return "marker" + std::string(ids.size() > 1 ? "s " : " ") + idListText(ids) +
               " cannot show which way up " + (ids.size() > 1 ? "they lie" : "it lies") +
               " (a turn reads as a valid code): start the board at another --first";
    }
    return "";
}

// What makes the options draw nothing, or an empty string.
std::string problemWith(const Options& options) {
    // Boards and chessboards have rules of their own and no listed ids, so both return before the
    // marker checks, which would refuse them for having no ID.
    if (!options.board.empty()) return boardProblemWith(options);
    if (!options.chessboard.empty()) {
        if (options.svg()) return "a chessboard is written as an image, not as SVG";
        // The parser puts no lower limit on --side, so zero and negative values get this far.
        return options.side < 1 ? "a chessboard square needs a side of at least 1 pixel" : "";
    }
    if (options.ids.empty()) return "no ID given";
    if (!options.sheet && options.ids.size() > 1) return "several ids need --sheet";
    // A sheet without a page is left out of this test, because its markers are sized in pixels.
    if (options.sideGiven && (options.svg() || options.page)) {
        return "--side gives pixels; SVG drawings and pages take their size from --mm";
    }
    // Returning here keeps SVG output clear of the pixel checks below, which mean nothing for a
    // drawing.
    if (options.svg()) {
        return options.sheet && !options.page
                   ? std::string("an SVG sheet needs a page size: --sheet ") + kPageSizeNames
                   : "";
    }
    // Tested before side, so that a square too small to print is explained in millimetres and dpi.
    // With --mm and no page, zero cells also make side 0, and the next check would complain of a
    // side the user did not type.
    if ((options.squareMm > 0 || options.page) && options.cellPixels() < 1) {
        return "a black square of " + millimetresText(options.printedSquareMm()) + " mm at " +
               numberText(options.dpi) + " dpi would have cells under a pixel";
    }
    if (options.side < kMarkerImageCells) {
        return "a side of " + std::to_string(options.side) + " pixels cannot hold " +
               std::to_string(kMarkerImageCells) + " cells";
    }
    return "";
}

// Needs a page: dereferencing an empty page is undefined, so callers test options.page first. The
// same holds for millimetreLayout.
SheetLayout pixelLayout(const Options& options) {
    return sheetLayoutInPixels(options.page->mm, options.cellPixels(), options.dpi);
}

SheetLayout millimetreLayout(const Options& options) {
    return sheetLayoutInMillimetres(options.page->mm, options.printedSquareMm());
}

// Size of the image, or of each page, that the options draw as pixels.
cv::Size imageSize(const Options& options) {
    // The order matters: a page is tested before a board because a board on a page makes an image
    // the size of the page, not of the board.
    if (!options.chessboard.empty()) return chessboardImageSize(options.chessboard, options.side);
    if (options.page) return pixelLayout(options).page;
    if (!options.board.empty()) return options.boardPixels().size();
    if (options.sheet) return pixelSheetSize(static_cast<int>(options.ids.size()), options.side);
    return {options.side, options.side};
}

// What keeps a board off its page inside the page's margin, or an empty string.
std::string boardFitProblem(const Options& options) {
    // Page and board are measured in the same unit, millimetres for SVG and pixels otherwise, so
    // they can be compared directly. Using the pixel layout for images tests the size that is
    // really drawn, after cells were rounded to whole pixels.
    const SheetLayout page = options.svg() ? millimetreLayout(options) : pixelLayout(options);
    const cv::Size2d board =
        options.svg() ? options.boardMillimetres().size() : options.boardPixels().size();
    // A hair of slack, so that a board that fits exactly is not lost to rounding.
    const double room = 2 * page.margin - 1e-9;
    if (board.width <= page.page.width - room && board.height <= page.page.height - room) {
        return "";
    }
    // Turns either unit back into millimetres for the message; at 300 dpi a pixel is 25.4 / 300 =
    // 0.085 mm.
    const double mmPerUnit = options.svg() ? 1 : millimetresForPixels(1, options.dpi);
    return "a board of " + millimetresText(board.width * mmPerUnit) + " by " +
           millimetresText(board.height * mmPerUnit) + " mm does not fit on " + options.page->name +
           " paper inside its margin";
}

// What is too large to draw, or an empty string; checked before anything is drawn.
std::string sizeProblem(const Options& options) {
    // A board has to fit its page whole, while loose markers can go on to further pages and need
    // room for just one on each.
    if (options.page && !options.board.empty()) {
        if (const std::string problem = boardFitProblem(options); !problem.empty()) return problem;
    } else if (options.page) {
        const SheetLayout layout = options.svg() ? millimetreLayout(options) : pixelLayout(options);
        // With no room for a single marker, no number of pages would hold the ids.
        if (layout.markersPerPage() == 0) {
            return "a black square of " + millimetresText(options.printedSquareMm()) +
                   " mm does not fit on " + options.page->name + " paper inside its margin";
        }
    }
    // The limit is on pixels, so a drawing has passed once it fits its page.
    if (options.svg()) return "";
    // A side beyond the limit first, so that no size derived from it can overflow.
    const cv::Size size =
        options.side > kMaxImageSide ? cv::Size(options.side, options.side) : imageSize(options);
    // A side exactly at the limit is accepted.
    if (std::max(size.width, size.height) <= kMaxImageSide) return "";
    return "a " + std::to_string(size.width) + "x" + std::to_string(size.height) +
           " image is over the " + std::to_string(kMaxImageSide) + " pixels a side";
}

// Must run after problemWith, which guarantees an id for the single-marker name: ids[0] on an
// empty list is undefined.
std::string defaultFileName(const Options& options) {
    if (!options.board.empty()) {
        return "board-" + std::to_string(options.board.width) + "x" +
               std::to_string(options.board.height) + "-" + std::to_string(options.firstId) +
               ".png";
    }
    if (!options.chessboard.empty()) {
        return "chessboard-" + std::to_string(options.chessboard.width) + "x" +
               std::to_string(options.chessboard.height) + ".png";
    }
    return options.sheet ? "markers.png" : "marker-" + std::to_string(options.ids[0]) + ".png";
}

// The file of page index (from 0) out of count: FILE itself for a single page, else FILE with
// -1, -2, ... before its ending.
std::string pagePath(const std::string& out, int index, int count) {
    // Page 0 of 2 of "out/markers.png" becomes "out/markers-1.png": replace_filename changes the
    // last part alone and keeps the folder. A single page keeps the name exactly as typed.
    if (count == 1) return out;
    std::filesystem::path path(out);
    path.replace_filename(path.stem().string() + "-" + std::to_string(index + 1) +
                          path.extension().string());
    return path.string();
}

// Gives one image per file to write. It relies on problemWith and sizeProblem having passed, and
// does not check sizes again.
std::vector<cv::Mat> drawImages(const Options& options) {
    if (!options.chessboard.empty()) {
        return {drawChessboardImage(options.chessboard, options.side)};
    }
    if (!options.board.empty()) {
        const BoardLayout layout = options.boardPixels();
        const cv::Mat board = drawBoardImage(layout);
        if (!options.page) return {board};
        const SheetLayout page = pixelLayout(options);
        cv::Mat sheet(cvRound(page.page.height), cvRound(page.page.width), CV_8UC1,
                      cv::Scalar(255));
        // Centred in whole pixels: within half a pixel of the page's centre.
        const cv::Point at((sheet.cols - board.cols) / 2, (sheet.rows - board.rows) / 2);
        // The rectangle must lie inside the sheet or OpenCV throws; boardFitProblem has already
        // made sure that the board fits within the margins.
        board.copyTo(sheet(cv::Rect(at, board.size())));
        return {sheet};
    }
    if (options.page) {
        // The labels give the side the whole pixels really print at.
        const double printedMm =
            millimetresForPixels(kMarkerSquareCells * options.cellPixels(), options.dpi);
        // For 50 mm at 300 dpi the square is 7 * 84 = 588 pixels, so the side passed on is 49.78
        // mm rather than the 50 asked for.
        return drawSheetPages(options.ids, pixelLayout(options), printedMm);
    }
    // side may come from --side, from --mm or from the default, so a sheet without a page can also
    // be sized in millimetres.
    return {options.sheet ? sheetOf(options.ids, options.side)
                          : markerOfSide(options.ids[0], options.side)};
}

std::vector<std::string> drawSvgDocuments(const Options& options) {
    if (!options.board.empty()) {
        const BoardLayout layout = options.boardMillimetres();
        // Without a page the document is exactly the board's size, and the offset below becomes
        // zero.
        const cv::Size2d page = options.page ? millimetreLayout(options).page : layout.size();
        // Centred exactly: a drawing has no pixels to keep whole.
        const cv::Point2d at = (cv::Point2d(page) - cv::Point2d(layout.size())) / 2;
        // The board function gives elements alone, so the opening and closing of the document are
        // added here; the two calls below supply whole documents.
        return {svgDocumentStart(page, page) + boardSvgElements(layout, at) + "</svg>\n"};
    }
    if (options.page) {
        return svgSheetPages(options.ids, millimetreLayout(options), options.printedSquareMm());
    }
    return {markerSvgDocument(options.ids[0], options.printedSquareMm())};
}

bool writeImage(const std::string& path, const cv::Mat& image, const Options& options) {
    // Other image formats go through the general writer below, without the resolution.
    if (options.recordDpi && endsWith(path, ".png")) {
        return writePngAtResolution(path, image, options.dpi);
    }
    try {
        return media::imwrite(path, image);
    } catch (const cv::Exception&) {
        // An extension with no image writer behind it: reported like any other failed write.
        return false;
    }
}

// Binary mode keeps the line endings the same on every platform. A file that would not open leaves
// the stream failed, so the final line returns false for it without a separate test.
bool writeText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    return static_cast<bool>(file);
}

// Writes each page under its name, printing the names; false after the first that fails.
template <typename Page, typename Write>
bool writePages(const std::vector<Page>& pages, const std::string& out, Write write) {
    // Serves images and SVG text alike: write takes a path and a page and returns whether it
    // worked. Pages written before a failure stay on disk.
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string path = pagePath(out, static_cast<int>(i), static_cast<int>(pages.size()));
        if (!write(path, pages[i])) {
            std::fprintf(stderr, "armarker: cannot write %s\n", path.c_str());
            return false;
        }
        // Printed after the write succeeds, so standard output lists just the files that were
        // written.
        std::printf("%s\n", path.c_str());
    }
    return true;
}

// Writes the board's description beside out, printing its name.
bool writeBoardDescription(const Options& options) {
    const std::filesystem::path out(options.out);
    // replace_extension changes the path it is called on, so it works on a copy and out keeps its
    // ending.
    const std::string path = std::filesystem::path(out).replace_extension(".yml").string();
    // The description has to match what is printed, so a PNG board is described from its
    // whole-pixel layout, with the millimetres in one pixel as the scale. A 588-pixel square at
    // 300 dpi is 49.78 mm, not 50. The SVG layout is already in millimetres, hence the scale of 1.
    const std::string text =
        options.svg() ? boardDescription(out.stem().string(), options.boardMillimetres(), 1)
                      : boardDescription(out.stem().string(), options.boardPixels(),
                                         millimetresForPixels(1, options.dpi));
    if (!writeText(path, text)) {
        std::fprintf(stderr, "armarker: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

// Parses, settles the derived options, checks them, then draws and writes. Each stage relies on
// the one before: the default name needs an id, the size check needs side, and drawing needs both
// checks passed.
int main(int argc, char** argv) {
    Options options;
    CLI::App app{"", "armarker"};
    app.footer(kDescription);
    // Declared early because the --sheet callback uses it. It is set further down, before parsing
    // starts and the callback can run.
    CLI::Option* ids = nullptr;
    // CLI11 hands an optional value the word after the option whatever it is, so a number there
    // is an id, kept in its place among the others.
    std::optional<std::pair<size_t, int>> idAfterSheet;  // its place and the id
    // trigger_on_parse runs the callback as soon as --sheet is read, not after the whole command
    // line, so the count of ids at that moment is the number typed before it. expected(0, 1) makes
    // the value optional.
    CLI::Option* sheet =
        app.add_option_function<std::string>(
               "--sheet",
               [&](const std::string& word) {
                   options.sheet = true;
                   // An empty word means --sheet came without a value: one image, no page.
                   if (word.empty()) return;
                   if (const std::optional<PageSize> page = pageSizeNamed(word)) {
                       options.page = page;
                   } else if (markerIdProblem(word).empty()) {
                       // For "12 --sheet 433 7" this stores place 1 and id 433, since one id came
                       // earlier.
                       idAfterSheet.emplace(ids->count(), std::stoi(word));
                   } else {
                       throw CLI::ValidationError("--sheet", "needs a page size (" +
                                                                 std::string(kPageSizeNames) +
                                                                 ") or nothing, not " + word);
                   }
               },
               "Several markers: on pages of PAGE (A4 or Letter) at their printed size, or "
               "without PAGE on one image, three across, ids underneath")
            ->expected(0, 1)
            ->trigger_on_parse()
            ->type_name("[PAGE]");
    CLI::Option* chessboard = addInnerCornersOption(app, "--chessboard", options.chessboard,
                                                    "A chessboard instead of markers");
    CLI::Option* board =
        app.add_option_function<std::string>(
               "--board",
               [&](const std::string& text) {
                   if (const std::optional<cv::Size> grid = boardGridNamed(text)) {
                       options.board = *grid;
                   } else {
                       throw CLI::ValidationError(
                           "--board", "needs markers as COLSxROWS, each from 1 to " +
                                          std::to_string(kMaxBoardMarkersAcross) + ", not " + text);
                   }
               },
               "A board of COLS by ROWS markers with consecutive ids, and its description")
            ->type_name("COLSxROWS");
    CLI::Option* first =
        app.add_option_function<std::string>(
               "--first",
               [&](const std::string& word) {
                   if (const std::string problem = markerIdProblem(word); !problem.empty()) {
                       throw CLI::ValidationError("--first", problem);
                   }
                   // The check above has passed, so the conversion cannot throw.
                   options.firstId = std::stoi(word);
               },
               "The board's first id, at its top left (default 0)")
            ->type_name("ID");
    // The lower bound keeps 0 free to mean "not given". Whether the gap leaves enough white
    // depends on --mm, which may come later on the command line, so boardProblemWith decides that.
    CLI::Option* gap = app.add_option("--gap", options.gapMm,
                                      "Paper between the board's black squares, in millimetres "
                                      "(default a fifth of --mm)")
                           ->check(numberFrom(0.1, kMaxSquareMm))
                           ->type_name("MM");
    CLI::Option* side =
        app.add_option("--side", options.side, "Side of a marker, or of one chessboard square")
            ->type_name("PIXELS");
    CLI::Option* squareMm =
        app.add_option("--mm", options.squareMm,
                       "Side of the black square as printed, in millimetres (default 50 for SVG "
                       "and pages)")
            ->check(numberFrom(0.1, kMaxSquareMm))
            ->type_name("LENGTH");
    CLI::Option* dpi =
        app.add_option("--dpi", options.dpi,
                       "Dots per inch of the printer (default 300), recorded in the PNG; the "
                       "pixels of --mm and pages")
            ->check(numberFrom(1, kMaxDpi))
            ->type_name("D");
    app.add_option("--out", options.out, "File to write: SVG if it ends in .svg, else PNG")
        ->type_name("FILE");
    // Checked after parsing, so that an unknown option is what a mistyped command line is told
    // about first.
    std::vector<std::string> idWords;
    ids = app.add_option("ID", idWords, "Marker ids");
    // Exclusions work in both directions, so each pair is named once whichever option comes first
    // on the command line.
    chessboard->excludes(sheet)->excludes(ids)->excludes(squareMm)->excludes(board);
    board->excludes(ids)->excludes(side);
    // --first and --gap need --board, so chessboards and plain markers refuse them without further
    // exclusions.
    first->needs(board);
    gap->needs(board);
    // Both set the marker's size, one in pixels and one in millimetres.
    squareMm->excludes(side);
    // A negative result means carry on; anything else is the status to exit with.
    if (const int status = parseProgramOptions(app, argc, argv); status >= 0) return status;
    for (const std::string& word : idWords) {
        if (const std::string problem = markerIdProblem(word); !problem.empty()) {
            return refuseUsage(app, problem);
        }
        options.ids.push_back(std::stoi(word));
    }

    if (idAfterSheet) {
        // Puts the id back where it was typed: with ids 12 and 7 and 433 at place 1, the list
        // becomes 12, 433, 7. The place cannot be past the end, because it counts ids that are all
        // in the list by now.
        options.ids.insert(options.ids.begin() + idAfterSheet->first, idAfterSheet->second);
    }
    options.sideGiven = side->count() > 0;
    // Recorded when the user gives a printed size or resolution, or when the output has a size on
    // paper by nature, as pages and boards do. A plain image in pixels carries none.
    options.recordDpi = dpi->count() || squareMm->count() || options.page || board->count();
    // The image includes the white margin, so it is nine cells wide: 84-pixel cells give 756
    // pixels. SVG drawings and pages size themselves from the millimetres and just receive the
    // default side, which lets a page pass the minimum-side check.
    if (options.squareMm > 0 && !options.svg() && !options.page) {
        options.side = kMarkerImageCells * options.cellPixels();
    } else if (!options.sideGiven) {
        options.side = chessboard->count() ? kChessboardSquareSide : kMarkerSide;
    }
    // Comes before the default name and the size check, since both assume a consistent set of
    // options.
    if (const std::string problem = problemWith(options); !problem.empty()) {
        return refuseUsage(app, problem);
    }
    if (options.out.empty()) options.out = defaultFileName(options);
    if (const std::string problem = sizeProblem(options); !problem.empty()) {
        return refuseUsage(app, problem);
    }

    const bool written = options.svg()
                             ? writePages(drawSvgDocuments(options), options.out, writeText)
                             : writePages(drawImages(options), options.out,
                                          [&](const std::string& path, const cv::Mat& image) {
                                              return writeImage(path, image, options);
                                          });
    // The description is written after the board itself, and skipped if that failed. A failed
    // drawing counts as described here, but the status below is still 1 because written is false.
    const bool described = !written || options.board.empty() || writeBoardDescription(options);
    return finishOutput(app, written && described ? 0 : 1);
}
