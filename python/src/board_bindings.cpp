/*
 * Exposes the pose of a board of markers to Python as board_pose. The board arrives as plain
 * tuples, which are checked and turned into arv::BoardMarker records before the library's
 * boardPose sees them, so a malformed board raises ValueError whatever the detections are. The
 * result goes back as a (pose, ids) pair, or None, through pybind11's STL conversions.
 */
#include <arviewer/board.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bindings.h"

namespace py = pybind11;

namespace {

// The marker ids a code holds.
constexpr int kMaxMarkerId = 1023;

using BoardEntry = std::tuple<int, std::pair<double, double>, double>;

// A board given as (id, (x, y), side) triples, checked as the scene files' boards are: ids
// 0..1023, each once, finite centres, sides above 0.
std::vector<arv::BoardMarker> boardOf(const std::vector<BoardEntry>& entries) {
    // An empty board is an error in the call, unlike a board that is not found, which gives None.
    if (entries.empty()) throw py::value_error("board: no markers");
    std::vector<arv::BoardMarker> board;
    std::set<int> ids;
    for (const auto& [id, center, side] : entries) {
        const std::string which = "board marker " + std::to_string(id);
        if (id < 0 || id > kMaxMarkerId) throw py::value_error(which + ": id not within 0..1023");
        // insert reports false for an id already present: ids 3, 7, 3 fail at the third entry.
        if (!ids.insert(id).second) throw py::value_error(which + ": given twice");
        if (!std::isfinite(center.first) || !std::isfinite(center.second))
            throw py::value_error(which + ": centre not finite");
        // Written as !(side > 0.0) so that NaN, for which each comparison is false, is refused
        // too; infinity passes that test and is caught by isfinite.
        if (!(side > 0.0) || !std::isfinite(side))
            throw py::value_error(which + ": side not a finite number above 0");
        board.push_back({id, {center.first, center.second}, side});
    }
    return board;
}

std::optional<std::pair<arv::MarkerPose, std::vector<int>>> boardPose(
    const std::vector<BoardEntry>& entries, const std::vector<arv::Detection>& found,
    const arv::CameraModel& camera) {
    const std::vector<arv::BoardMarker> board = boardOf(entries);
    const std::optional<arv::BoardPose> pose = arv::boardPose(board, found, camera);
    // An empty optional becomes None in Python, so callers must test the result before unpacking
    // it.
    if (!pose) return std::nullopt;
    return std::pair{pose->pose, pose->ids};
}

}  // namespace

void bindBoard(py::module_& module) {
    module.def("board_pose", &boardPose, py::arg("board"), py::arg("detections"), py::arg("camera"),
               R"(board_pose(board, detections, camera) -> (Pose, ids) or None

The pose of a board, several markers printed at known places on one sheet, from all of its
markers among detections (a robust-mode Detector's, of one image) at once. board lists each
marker as (id, (x, y), side): the centre of its black square in the board's plane and its side,
in one unit, which the translation comes in; the board's frame has the markers' x and y axes
and z out of the face, its origin where the centres are measured from. camera is the camera of
the image (lens distortion included). ids are the markers the pose was fitted to: those of the
board found, less any plainly out of place. None when no marker of the board was found.)");
}
