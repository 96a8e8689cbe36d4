#pragma once

// A scene file says what the viewer shows on which markers. YAML or JSON (JSON is read as the
// YAML it is), for example:
//
//   markers:
//     - id: 7
//       side: 0.05          # the printed black square's side, in the scene's unit
//       model: chair.glb
//       scale: 1.0          # model units to scene units, or fit (below)
//       offset: [0, 0, 0]   # in the marker's frame, in scene units
//       rotate: [0, 0, 90]  # degrees about x, then y, then z
//   boards:
//     - name: desk
//       markers: [{id: 20, center: [0, 0], side: 0.04}, {id: 21, center: [0.05, 0], side: 0.04}]
//       model: lamp.obj     # and scale, offset, rotate as above, in the board's frame
//   default: {model: bunny.3DS}
//
// Top level: markers (a list of markers, each one's content), boards (a list of boards, several
// markers that hold one content together), default (the content of any marker the scene does
// not name; without it those show nothing). At least one of them; no other key.
//
// A content: model (required: a model file, relative to the scene file's directory or
// absolute, which must exist), scale (a number from 1e-6 to 1e6, default 1; or the word fit:
// scaled so that the model's footprint fits the marker's side, a board's the square around its
// markers), offset (three numbers, each within +-1e6, default 0), rotate (three angles in degrees,
// each within +-360, default 0). A model point p stands at offset + Rz Ry Rx (scale p) in the
// marker's frame (arv::MarkerPose's: origin at the black square's centre, x toward its printed
// right edge, y toward its top, z out of the printed face), or the board's (the same, its origin
// where the centres are measured from).
// A marker: id (a whole number 0..1023), side (a number above 0, up to 1e6), and a content's
// keys. A board: name (text, distinct among the boards), markers (a non-empty list of {id,
// center: [x, y] in the board's plane, each within +-1e6, side}), and a content's keys.
// No id stands twice in a scene, on a board or across markers and boards.
// Numbers are written plain (a quoted "0.05" is text, refused where a number stands), as JSON
// writes them; the word fit may be quoted or not. Keys may come in any order, each once.
//
// A file is refused whole, with one line naming the file, the place (line:column) and the
// problem, for any of: a key not named above, a required key missing, a value of the wrong kind
// or out of its range, a model file that does not exist, a repeated id or board name, more than
// 1 MiB of text, 65536 values or eight levels of lists and maps, YAML aliases.

#include <arviewer/board.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace arv {

// What is shown on a marker or a board, and how it is placed there.
struct Content {
    std::string model;  // the model file, an absolute path
    bool fit = false;   // scaled to fit the footprint (scale is then unused)
    double scale = 1.0;
    std::array<double, 3> offset{};  // in scene units
    std::array<double, 3> rotate{};  // degrees about x, then y, then z
};

struct MarkerContent {
    int id = 0;
    double side = 0.0;
    Content content;
};

struct Board {
    std::string name;
    std::vector<BoardMarker> markers;
    Content content;
};

struct Scene {
    std::vector<MarkerContent> markers;
    std::vector<Board> boards;
    std::optional<Content> defaultContent;  // for markers the scene does not name
};

// Reads a scene file as described above. False, with the line that says what is wrong, when the
// file cannot be read or is refused.
bool readSceneFile(const std::string& path, Scene& scene, std::string& problem);

// The side the scene gives a marker of this id: its own, or its board's marker's; none for an
// id it does not name.
std::optional<double> sceneMarkerSide(const Scene& scene, int id);

// The distinct model files of a scene, each once, in the order the scene first names them.
std::vector<std::string> sceneModelFiles(const Scene& scene);

}  // namespace arv
