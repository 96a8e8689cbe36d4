/*
 * Loads a scene file from within CLI11's option callback and switches on the detection it depends
 * on.
 */
#include "scene_option.h"

void addSceneOption(CLI::App& app, arv::detail::DetectionOptions& options,
                    std::optional<arv::Scene>& scene, const std::string& description) {
    app.add_option_function<std::string>(
           "--scene",
           [&options, &scene](const std::string& path) {
               arv::Scene read;
               std::string problem;
               if (!arv::readSceneFile(path, read, problem)) throw CLI::ValidationError(problem);
               // Reached only for an accepted file, so a refusal changes neither scene nor
               // options; the move replaces a scene held before.
               scene = std::move(read);
               options.mode = arv::DetectionMode::Robust;
               options.pose = true;
           },
           description)
        ->type_name("FILE");
}
