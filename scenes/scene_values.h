#pragma once

#include <array>
#include <string>
#include <vector>

#include "scene_tree.h"

namespace arv::detail {

// Reading a scene file's values by their kind. Each refuses, with a SceneError at the value's
// place naming it, a value of another kind or out of its range.

[[noreturn]] void refuse(const SceneNode& node, const std::string& name, const std::string& why);

// A map whose keys are all among the known ones.
void checkKeys(const SceneNode& map, const std::string& name,
               const std::vector<std::string>& known);
// A map's value of a key; nullptr when it has none.
const SceneNode* findEntry(const SceneNode& map, const std::string& key);
// The same, refused (at the map) when missing.
const SceneNode& requiredEntry(const SceneNode& map, const std::string& key);

// A list's items.
const std::vector<SceneNode>& listItems(const SceneNode& node, const std::string& name);
// Text: any scalar.
std::string readText(const SceneNode& node, const std::string& name);
// A finite number (YAML's .inf and .nan are read, to be refused) within [low, high].
double readNumber(const SceneNode& node, const std::string& name, double low, double high);
// A whole number within [low, high].
long long readWholeNumber(const SceneNode& node, const std::string& name, long long low,
                          long long high);
// A list of N finite numbers, each within +-bound.
template <size_t N>
std::array<double, N> readNumbers(const SceneNode& node, const std::string& name, double bound);

}  // namespace arv::detail
