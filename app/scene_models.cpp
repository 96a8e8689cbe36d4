/*
 * Loads model files into a map keyed by the file name as given, and lends out pointers to its
 * entries.
 */
#include "scene_models.h"

#include <cstdio>

void SceneModels::load(const std::vector<std::string>& files, const char* program) {
    for (const std::string& file : files) {
        LoadedModel model;
        std::string error;
        if (!loadModel(file, model.scene, error)) {
            std::fprintf(stderr, "%s: can't load model %s: %s (its markers show nothing)\n",
                         program, file.c_str(), error.c_str());
            continue;
        }
        model.bounds = sceneBounds(model.scene);
        models_.emplace(file, std::move(model));
    }
}

// Map entries do not move, so a returned pointer stays valid through later loads, while this
// object lives.
const LoadedModel* SceneModels::find(const std::string& file) const {
    const auto found = models_.find(file);
    return found == models_.end() ? nullptr : &found->second;
}
