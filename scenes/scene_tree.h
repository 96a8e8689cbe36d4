#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace arv::detail {

// A place in a scene file's text, counted from 1; 0 when a problem has none.
struct TextPlace {
    int line = 0, column = 0;
};

// A problem with a scene file, at the place it was found.
class SceneError : public std::runtime_error {
  public:
    SceneError(TextPlace place, const std::string& why) : std::runtime_error(why), place(place) {}
    TextPlace place;
};

// A text as a message shows it: at most kMaxShownText characters, then "...", so that a long
// value does not make a long message.
constexpr size_t kMaxShownText = 64;
std::string shownText(const std::string& text);

// A scene file's text as parsed: maps, lists and scalars, each where it stands.
struct SceneNode {
    enum class Kind { Null, Scalar, List, Map };
    Kind kind = Kind::Null;
    TextPlace place;
    std::string text;  // a scalar's
    // A scalar written as text (quoted, a block, or tagged), which is never read as a number.
    bool quoted = false;
    std::vector<SceneNode> items;  // a list's items; a map's values
    std::vector<SceneNode> keys;   // a map's keys (scalars), beside its values
};

// The bounds on what is parsed; beyond them a file is refused as too large or too deep. A scene
// names at most 1024 markers, which take about 150 bytes and 15 nodes each written out in full.
constexpr size_t kMaxSceneFileBytes = 1 << 20;
constexpr long long kMaxSceneNodes = 1 << 16;
// The format's deepest value, a board marker's centre, stands five levels down.
constexpr size_t kMaxSceneDepth = 8;

// Parses a scene file's text, YAML or JSON (which yaml-cpp reads as YAML), into its tree.
// Refused, with a SceneError: text beyond the bounds, not YAML, YAML aliases (a small file could
// stand for a huge one), keys that are not scalars or are given twice in a map, more than one
// document, an empty document.
SceneNode parseSceneTree(const std::string& text);

}  // namespace arv::detail
