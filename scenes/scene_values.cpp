/*
 * Turns nodes of the parsed tree into checked values, and stops the reading at the first one that
 * does not fit. The checks and readers end in refuse, which throws a SceneError carrying the place
 * of the node at fault and a message that starts with the name the caller passed. Callers
 * therefore get a usable value or an exception; only findEntry reports absence by its return
 * value. Nothing is kept between calls, and entries and lists are handed out as pointers or
 * references into the caller's tree, which must outlive them.
 */
#include "scene_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace arv::detail {

namespace {

using Kind = SceneNode::Kind;

// A bound as written in messages: 1e-06 as 1e-06, 360 as 360.
std::string boundText(double value) {
    // to_chars writes no terminating zero, so the string is built from the end it returns. The
    // shortest form of any double fits in 32 characters.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// The number a plain scalar writes, in YAML's core schema or as JSON does; nullopt for any
// other text.
std::optional<double> plainNumber(const SceneNode& node) {
    if (node.kind != Kind::Scalar || node.quoted || node.text.empty()) return std::nullopt;
    std::string text = node.text;
    const bool negative = text[0] == '-';
    // from_chars accepts no leading plus, so the sign is taken off here and a minus is put back on
    // return: "-2.5" is parsed as 2.5 and returned as -2.5.
    if (text[0] == '+' || negative) text.erase(0, 1);
    for (const char* word : {".inf", ".Inf", ".INF"})
        if (text == word) return negative ? -HUGE_VAL : HUGE_VAL;
    // Only the unsigned spelling counts as a number; "-.nan" goes on to from_chars, which finds no
    // number in it.
    for (const char* word : {".nan", ".NaN", ".NAN"})
        if (text == word && !negative && node.text[0] != '+') return std::nan("");
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Beyond a double's range is as good as infinite: refused as not finite.
    if (error == std::errc::result_out_of_range) return HUGE_VAL;
    // The whole text must be used up: "12px" stops at the p and is no number.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Null:
            return "nothing";
        case Kind::Scalar:
            return "a value";
        case Kind::List:
            return "a list";
        case Kind::Map:
            return "a map";
    }
    return "";
}

// A value as messages show it: a scalar's text, or what else it is.
std::string written(const SceneNode& node) {
    return node.kind == Kind::Scalar ? shownText(node.text) : kindName(node.kind);
}

void expectKind(const SceneNode& node, const std::string& name, Kind kind, const char* what) {
    if (node.kind != kind)
        refuse(node, name, std::string("not ") + what + " but " + kindName(node.kind));
}

}  // namespace

void refuse(const SceneNode& node, const std::string& name, const std::string& why) {
    throw SceneError(node.place, name + ": " + why);
}

void checkKeys(const SceneNode& map, const std::string& name,
               const std::vector<std::string>& known) {
    expectKind(map, name, Kind::Map, "a map");
    // The refusal is placed at the offending key, not at the map's start.
    for (const SceneNode& key : map.keys)
        if (std::find(known.begin(), known.end(), key.text) == known.end())
            refuse(key, name, "unknown key " + shownText(key.text));
}

const SceneNode* findEntry(const SceneNode& map, const std::string& key) {
    // keys and items run in parallel, so the index of a key is that of its value. A node that is
    // not a map has no keys and gives nullptr, so checkKeys should come first to report the wrong
    // kind.
    for (size_t i = 0; i < map.keys.size(); ++i)
        if (map.keys[i].text == key) return &map.items[i];
    return nullptr;
}

const SceneNode& requiredEntry(const SceneNode& map, const std::string& key) {
    const SceneNode* entry = findEntry(map, key);
    if (!entry) refuse(map, key, "missing");
    return *entry;
}

const std::vector<SceneNode>& listItems(const SceneNode& node, const std::string& name) {
    expectKind(node, name, Kind::List, "a list");
    return node.items;
}

std::string readText(const SceneNode& node, const std::string& name) {
    expectKind(node, name, Kind::Scalar, "text");
    return node.text;
}

double readNumber(const SceneNode& node, const std::string& name, double low, double high) {
    const std::optional<double> value = plainNumber(node);
    if (!value) refuse(node, name, "not a number: " + written(node));
    // Must precede the range check: NaN compares false with both bounds and would pass it.
    if (!std::isfinite(*value)) refuse(node, name, "not finite: " + written(node));
    if (*value < low || *value > high)
        refuse(node, name,
               written(node) + " is not within " + boundText(low) + ".." + boundText(high));
    return *value;
}

long long readWholeNumber(const SceneNode& node, const std::string& name, long long low,
                          long long high) {
    long long value = 0;
    const std::string& text = node.text;
    // YAML writes a whole number with a sign or without; from_chars reads only a minus.
    const bool plus = text.size() > 1 && text[0] == '+' && text[1] != '-';
    // On overflow from_chars still moves past all the digits but leaves value at 0. Such text
    // counts as whole below, and error must be tested beside the range, or it would be read as 0.
    const auto [end, error] = std::from_chars(text.data() + plus, text.data() + text.size(), value);
    const bool whole = node.kind == Kind::Scalar && !node.quoted && !text.empty() &&
                       end == text.data() + text.size();
    if (!whole) refuse(node, name, "not a whole number: " + written(node));
    if (error == std::errc::result_out_of_range || value < low || value > high)
        refuse(
            node, name,
            written(node) + " is not within " + std::to_string(low) + ".." + std::to_string(high));
    return value;
}

template <size_t N>
std::array<double, N> readNumbers(const SceneNode& node, const std::string& name, double bound) {
    const std::vector<SceneNode>& items = listItems(node, name);
    if (items.size() != N)
        refuse(node, name,
               "not " + std::to_string(N) + " numbers but " + std::to_string(items.size()));
    std::array<double, N> values;
    // A bad item is reported at its own place under the list's name: with bound 360, [0, 0, 400]
    // is refused at the 400.
    for (size_t i = 0; i < N; ++i) values[i] = readNumber(items[i], name, -bound, bound);
    return values;
}

// The template's body is visible only here, so another length needs its own instantiation to link.
template std::array<double, 2> readNumbers(const SceneNode&, const std::string&, double);
template std::array<double, 3> readNumbers(const SceneNode&, const std::string&, double);

}  // namespace arv::detail
