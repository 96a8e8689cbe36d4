#pragma once

#include <map>
#include <string>
#include <vector>

#include "scene.h"
#include "scene_bounds.h"

// The model files a scene names, each loaded once and shared by every marker that shows it.
struct LoadedModel {
    Scene scene;
    SceneBounds bounds;
};

class SceneModels {
  public:
    // Loads each file (in a GL context); one that cannot be loaded is one line on standard error
    // from program, and its markers show nothing.
    void load(const std::vector<std::string>& files, const char* program);
    // The model of a file named at load; nullptr for one that could not be loaded.
    const LoadedModel* find(const std::string& file) const;

  private:
    std::map<std::string, LoadedModel> models_;
};
