#include "scene_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "scene_tree.h"
#include "scene_values.h"

namespace arv {

namespace {

using detail::SceneError;
using detail::SceneNode;
using detail::TextPlace;
namespace fs = std::filesystem;

// The ids a marker's code holds (the detection's kMaxMarkerId).
constexpr long long kMaxMarkerId = 1023;
// Scales, sides and positions beyond these are typing mistakes (a model a millionth or a million
// times its size, a marker a million units across), and keep every product of them finite.
constexpr double kMinScale = 1e-6;
constexpr double kMaxScale = 1e6;
constexpr double kMaxLength = 1e6;
// A turn either way: beyond it an angle is more likely a typing mistake than meant.
constexpr double kMaxDegrees = 360.0;

const std::vector<std::string> kContentKeys = {"model", "scale", "offset", "rotate"};

// The keys of a marker or a board: its own and a content's.
std::vector<std::string> withContentKeys(std::vector<std::string> keys) {
    keys.insert(keys.end(), kContentKeys.begin(), kContentKeys.end());
    return keys;
}

// A file named in a scene (a model, a board description), not resolved through symbolic
// links (a model's own files stand beside the path given): relative to the scene file's directory
// or absolute, it must be a file.
fs::path namedFile(const SceneNode& node, const std::string& name, const fs::path& sceneDirectory) {
    const std::string written = detail::readText(node, name);
    if (written.empty()) detail::refuse(node, name, "empty");
    const fs::path path = (sceneDirectory / written).lexically_normal();
    std::error_code error;
    if (!fs::exists(path, error))
        detail::refuse(node, name,
                       detail::shownText(written) + ": no such file (" + path.string() + ")");
    if (!fs::is_regular_file(path, error))
        detail::refuse(node, name,
                       detail::shownText(written) + ": not a file (" + path.string() + ")");
    return path;
}

// The content keys of a map (whose keys have been checked).
Content readContent(const SceneNode& map, const fs::path& sceneDirectory) {
    Content content;
    content.model =
        namedFile(detail::requiredEntry(map, "model"), "model", sceneDirectory).string();
    if (const SceneNode* scale = detail::findEntry(map, "scale")) {
        content.fit = scale->kind == SceneNode::Kind::Scalar && scale->text == "fit";
        if (!content.fit) content.scale = detail::readNumber(*scale, "scale", kMinScale, kMaxScale);
    }
    if (const SceneNode* offset = detail::findEntry(map, "offset"))
        content.offset = detail::readNumbers<3>(*offset, "offset", kMaxLength);
    if (const SceneNode* rotate = detail::findEntry(map, "rotate"))
        content.rotate = detail::readNumbers<3>(*rotate, "rotate", kMaxDegrees);
    return content;
}

// Where each id the scene gives stands first.
using IdPlaces = std::map<int, TextPlace>;

// A marker's id, refused where it stands twice (on one board, or anywhere in the scene).
int readId(const SceneNode& map, IdPlaces& seen) {
    const SceneNode& node = detail::requiredEntry(map, "id");
    const int id = static_cast<int>(detail::readWholeNumber(node, "id", 0, kMaxMarkerId));
    const auto [first, added] = seen.emplace(id, node.place);
    if (!added)
        detail::refuse(node, "id",
                       detail::shownText(node.text) + " used twice (first at " +
                           std::to_string(first->second.line) + ":" +
                           std::to_string(first->second.column) + ")");
    return id;
}

double readSide(const SceneNode& map) {
    const SceneNode& node = detail::requiredEntry(map, "side");
    const double side = detail::readNumber(node, "side", 0.0, kMaxLength);
    if (side == 0.0) detail::refuse(node, "side", "not above 0: " + detail::shownText(node.text));
    return side;
}

MarkerContent readMarker(const SceneNode& map, const fs::path& sceneDirectory, IdPlaces& ids) {
    detail::checkKeys(map, "marker", withContentKeys({"id", "side"}));
    const int id = readId(map, ids);
    const double side = readSide(map);
    return {id, side, readContent(map, sceneDirectory)};
}

BoardMarker readBoardMarker(const SceneNode& map, IdPlaces& ids) {
    detail::checkKeys(map, "board marker", {"id", "center", "side"});
    const int id = readId(map, ids);
    const auto center =
        detail::readNumbers<2>(detail::requiredEntry(map, "center"), "center", kMaxLength);
    return {id, center, readSide(map)};
}

// A file's bytes, refused beyond the bound without reading the rest.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw SceneError({}, "cannot be read");
    std::string text(detail::kMaxSceneFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad()) throw SceneError({}, "cannot be read");
    text.resize(static_cast<size_t>(file.gcount()));
    return text;
}

std::string placeText(TextPlace place) {
    if (place.line == 0) return "";
    return std::to_string(place.line) + ":" + std::to_string(place.column) + ": ";
}

// The markers (and name) of a board description such as armarker --board writes:
//   board: {name: board-4x3-20, unit: mm}
//   markers: [{id: 20, center: [-89.662, 59.7747], side: 49.784}, ...]
// A problem inside it is refused at the scene's layout key, naming the description's place.
void readBoardLayout(const SceneNode& node, const fs::path& sceneDirectory, Board& board,
                     IdPlaces& ids) {
    const fs::path path = namedFile(node, "layout", sceneDirectory);
    try {
        const SceneNode root = detail::parseSceneTree(fileText(path.string()));
        detail::checkKeys(root, "board description", {"board", "markers"});
        const SceneNode& about = detail::requiredEntry(root, "board");
        detail::checkKeys(about, "board", {"name", "unit"});
        if (board.name.empty())
            board.name = detail::readText(detail::requiredEntry(about, "name"), "name");
        // The markers' places are checked for repeats within the description; across the
        // scene, at the layout key.
        IdPlaces own;
        for (const SceneNode& marker :
             detail::listItems(detail::requiredEntry(root, "markers"), "markers"))
            board.markers.push_back(readBoardMarker(marker, own));
    } catch (const SceneError& error) {
        detail::refuse(node, "layout",
                       detail::shownText(detail::readText(node, "layout")) + ": " +
                           placeText(error.place) + error.what());
    }
    for (const BoardMarker& marker : board.markers) {
        const auto [first, added] = ids.emplace(marker.id, node.place);
        if (!added)
            detail::refuse(node, "layout",
                           "id " + std::to_string(marker.id) + " used twice (first at " +
                               std::to_string(first->second.line) + ":" +
                               std::to_string(first->second.column) + ")");
    }
}

// A board's markers, given in the scene (markers) or in a board description (layout).
Board readBoard(const SceneNode& map, const fs::path& sceneDirectory, IdPlaces& ids) {
    detail::checkKeys(map, "board", withContentKeys({"name", "markers", "layout"}));
    Board board;
    const SceneNode* name = detail::findEntry(map, "name");
    const SceneNode* markers = detail::findEntry(map, "markers");
    const SceneNode* layout = detail::findEntry(map, "layout");
    if (markers && layout) detail::refuse(*layout, "layout", "given beside markers: one of them");
    if (name) {
        board.name = detail::readText(*name, "name");
        if (board.name.empty()) detail::refuse(*name, "name", "empty");
    } else if (!layout) {
        detail::requiredEntry(map, "name");
    }
    if (layout) {
        readBoardLayout(*layout, sceneDirectory, board, ids);
        if (board.name.empty()) detail::refuse(*layout, "layout", "names no board");
    } else {
        const SceneNode& list = detail::requiredEntry(map, "markers");
        for (const SceneNode& marker : detail::listItems(list, "markers"))
            board.markers.push_back(readBoardMarker(marker, ids));
    }
    if (board.markers.empty())
        detail::refuse(layout ? *layout : *markers, layout ? "layout" : "markers",
                       "none on board " + detail::shownText(board.name));
    board.content = readContent(map, sceneDirectory);
    return board;
}

// The scene a parsed file describes; model paths relative to the given directory.
Scene sceneFromTree(const SceneNode& root, const fs::path& sceneDirectory) {
    detail::checkKeys(root, "scene", {"markers", "boards", "default"});
    Scene scene;
    IdPlaces ids;
    if (const SceneNode* markers = detail::findEntry(root, "markers"))
        for (const SceneNode& marker : detail::listItems(*markers, "markers"))
            scene.markers.push_back(readMarker(marker, sceneDirectory, ids));
    if (const SceneNode* boards = detail::findEntry(root, "boards"))
        for (const SceneNode& node : detail::listItems(*boards, "boards")) {
            Board board = readBoard(node, sceneDirectory, ids);
            for (const Board& earlier : scene.boards)
                if (earlier.name == board.name)
                    detail::refuse(*detail::findEntry(node, "name"), "name",
                                   detail::shownText(board.name) + " names two boards");
            scene.boards.push_back(std::move(board));
        }
    if (const SceneNode* content = detail::findEntry(root, "default")) {
        detail::checkKeys(*content, "default", kContentKeys);
        scene.defaultContent = readContent(*content, sceneDirectory);
    }
    if (scene.markers.empty() && scene.boards.empty() && !scene.defaultContent)
        throw SceneError(root.place, "shows nothing: no markers, boards or default");
    return scene;
}

// A message on one line, whatever texts it shows: control characters written as \xNN.
std::string oneLine(const std::string& message) {
    std::string line;
    for (const char c : message) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
            line += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
        line += escaped;
    }
    return line;
}

}  // namespace

bool readSceneFile(const std::string& path, Scene& scene, std::string& problem) {
    try {
        const SceneNode root = detail::parseSceneTree(fileText(path));
        scene = sceneFromTree(root, fs::absolute(path).parent_path());
        return true;
    } catch (const SceneError& error) {
        problem = oneLine(path + ": " + placeText(error.place) + error.what());
    } catch (const fs::filesystem_error& error) {
        problem = oneLine(path + ": " + error.what());
    }
    return false;
}

std::optional<double> sceneMarkerSide(const Scene& scene, int id) {
    for (const MarkerContent& marker : scene.markers)
        if (marker.id == id) return marker.side;
    for (const Board& board : scene.boards)
        for (const BoardMarker& marker : board.markers)
            if (marker.id == id) return marker.side;
    return std::nullopt;
}

std::vector<std::string> sceneModelFiles(const Scene& scene) {
    std::vector<std::string> models;
    const auto add = [&](const Content& content) {
        if (std::find(models.begin(), models.end(), content.model) == models.end())
            models.push_back(content.model);
    };
    for (const MarkerContent& marker : scene.markers) add(marker.content);
    for (const Board& board : scene.boards) add(board.content);
    if (scene.defaultContent) add(*scene.defaultContent);
    return models;
}

}  // namespace arv
