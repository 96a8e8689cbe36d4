/*
 * Exposes chessboard calibration to Python. calibrate checks the board and converts the images
 * while it holds the GIL, then releases it for the slow part: finding the corners in each view and
 * fitting one camera to them. Bad arguments raise ValueError before any searching starts; views
 * that give no camera raise CalibrationError, which bindCalibration registers with the module.
 */
#include <arviewer/detector.h>
#include <pybind11/stl.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "chessboard_calibration.h"
#include "chessboard_option.h"
#include "image_arrays.h"

namespace py = pybind11;

namespace {

// A type of its own, so that Python code can tell unsuitable views from wrong arguments, which
// raise ValueError.
struct CalibrationError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string sizeText(cv::Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Columns come first and become the width: (9, 6) turns into cv::Size(9, 6), nine inner corners
// across and six down.
arv::detail::Chessboard boardOf(std::pair<int, int> innerCorners, double square) {
    const auto [cols, rows] = innerCorners;
    const auto inRange = [](int n) {
        return n >= kMinChessboardCorners && n <= kMaxChessboardCorners;
    };
    if (!inRange(cols) || !inRange(rows))
        throw py::value_error("board must be (cols, rows) of inner corners, each from " +
                              std::to_string(kMinChessboardCorners) + " to " +
                              std::to_string(kMaxChessboardCorners) + ", not (" +
                              std::to_string(cols) + ", " + std::to_string(rows) + ")");
    // isfinite is needed beside the sign test, because NaN <= 0 is false and would get through.
    if (!std::isfinite(square) || square <= 0)
        throw py::value_error("square must be a positive length, not " + std::to_string(square));
    return {cv::Size(cols, rows), square};
}

// The views, grey or BGR, all of one size: the camera matrix is for one image size.
std::vector<ImageArray> viewsOf(const py::sequence& images) {
    std::vector<ImageArray> views;
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string what = "images[" + std::to_string(i) + "]";
        // The index goes into the name so that a message points at the offending image, as in
        // "images[2]".
        views.push_back(imageFromArray(images[i], what));
        const cv::Mat& view = views.back().image;
        if (view.channels() == 4) throw py::value_error(what + " must be grey or BGR, not BGRA");
        // The first view sets the size and passes by being compared with itself. An empty sequence
        // skips the loop and is refused later by the count of boards found.
        if (view.size() != views.front().image.size())
            throw py::value_error(what + " is " + sizeText(view.size()) + ", images[0] " +
                                  sizeText(views.front().image.size()) +
                                  ": a calibration takes views of one size");
    }
    return views;
}

// The board's corners in each view that shows all of it. A view showing a larger board is
// refused: the board finder finds the given board in part of it, and a calibration on such
// views is poor with nothing to say why.
std::vector<std::vector<cv::Point2f>> boardsInViews(const std::vector<ImageArray>& views,
                                                    const arv::detail::Chessboard& board) {
    std::vector<std::vector<cv::Point2f>> boards;
    for (size_t i = 0; i < views.size(); ++i) {
        std::vector<cv::Point2f> corners;
        // A skipped view leaves no entry, so positions in boards need not match those in views;
        // the messages below use i, the caller's own index.
        if (!arv::detail::findChessboard(views[i].image, board, corners)) continue;
        // Needs the corners just found, so it runs after findChessboard. One view with a larger
        // board ends the whole calibration instead of being left out.
        if (const cv::Size larger = arv::detail::largerBoardInView(views[i].image, board, corners);
            !larger.empty()) {
            throw CalibrationError(
                "images[" + std::to_string(i) + "] shows a board of " + sizeText(larger) +
                " inner corners, not " + sizeText(board.innerCorners) + "; give board=(" +
                std::to_string(larger.width) + ", " + std::to_string(larger.height) + ")");
        }
        boards.push_back(std::move(corners));
    }
    return boards;
}

arv::detail::Calibration calibrationOf(const std::vector<ImageArray>& views, const arv::detail::Chessboard& board) {
    const std::vector<std::vector<cv::Point2f>> boards = boardsInViews(views, board);
    // This check also keeps views.front() below valid: there are at most as many boards as views,
    // so enough boards means that views is not empty.
    if (static_cast<int>(boards.size()) < arv::detail::kMinCalibrationViews) {
        throw CalibrationError("the board was found in " + std::to_string(boards.size()) + " of " +
                               std::to_string(views.size()) +
                               " views; a calibration needs at least " +
                               std::to_string(arv::detail::kMinCalibrationViews));
    }
    arv::detail::Calibration calibration;
    if (!arv::detail::calibrateFromViews(boards, board, views.front().image.size(), calibration))
        throw CalibrationError(
            "the views give no usable camera; take them from more varied angles");
    return calibration;
}

std::pair<arv::CameraModel, double> calibrate(const py::sequence& images,
                                              std::pair<int, int> innerCorners, double square) {
    const arv::detail::Chessboard board = boardOf(innerCorners, square);
    const std::vector<ImageArray> views = viewsOf(images);
    // Declared after views, so it is destroyed first and the GIL is held again when the image
    // arrays are let go. A CalibrationError thrown below also unwinds through it, so pybind11
    // raises the Python exception with the GIL held. Code from here on must not touch Python
    // objects.
    py::gil_scoped_release released;
    arv::detail::Calibration calibration = calibrationOf(views, board);
    return {std::move(calibration.camera), calibration.rmsError};
}

}  // namespace

void bindCalibration(py::module_& module) {
    // Adds the class to the module, which the next statement relies on to set its docstring. With
    // no base given it derives from Python's Exception, not from RuntimeError as the C++ type
    // might suggest.
    py::register_exception<CalibrationError>(module, "CalibrationError");
    module.attr("CalibrationError").attr("__doc__") =
        "The views give no camera; the message says why.";
    module.def("calibrate", &calibrate, py::arg("images"), py::arg("board"),
               py::arg("square") = 1.0,
               R"(The camera that took images, views of a printed chessboard, and the RMS
reprojection error (pixels) of its calibration: (Camera, rms_error).

images are uint8 numpy arrays of one size, grey (HxW) or BGR (HxWx3). board is (cols, rows),
the board's inner corners (where four squares meet) across and down, as armarker --chessboard
takes them; square is a square's side, in the unit the calibration is to use. Views that do
not show the whole board are left out. Raises CalibrationError when fewer than 5 views show
it, when a view shows a larger board than board, or when the views give no usable camera.
Releases the GIL while it works.)");
}
