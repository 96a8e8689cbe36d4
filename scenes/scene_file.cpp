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

// The model file a scene names, an absolute path beside the scene's directory. Not resolved
// through symbolic links: a model's own files (materials, textures) stand beside the path given.
std::string modelPath(const SceneNode& node, const fs::path& sceneDirectory) {
    const std::string written = detail::readText(node, "model");
    if (written.empty()) detail::refuse(node, "model", "empty");
    const fs::path path = (sceneDirectory / written).lexically_normal();
    std::error_code error;
    if (!fs::exists(path, error))
        detail::refuse(node, "model",
                       detail::shownText(written) + ": no such file (" + path.string() + ")");
    if (!fs::is_regular_file(path, error))
        detail::refuse(node, "model",
                       detail::shownText(written) + ": not a file (" + path.string() + ")");
    return path.string();
}

// The content keys of a map (whose keys have been checked).
Content readContent(const SceneNode& map, const fs::path& sceneDirectory) {
    Content content;
    content.model = modelPath(detail::requiredEntry(map, "model"), sceneDirectory);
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

Board readBoard(const SceneNode& map, const fs::path& sceneDirectory, IdPlaces& ids) {
    detail::checkKeys(map, "board", withContentKeys({"name", "markers"}));
    Board board;
    const SceneNode& name = detail::requiredEntry(map, "name");
    board.name = detail::readText(name, "name");
    if (board.name.empty()) detail::refuse(name, "name", "empty");
    const SceneNode& markers = detail::requiredEntry(map, "markers");
    for (const SceneNode& marker : detail::listItems(markers, "markers"))
        board.markers.push_back(readBoardMarker(marker, ids));
    if (board.markers.empty())
        detail::refuse(markers, "markers", "none on board " + detail::shownText(board.name));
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
