#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "frame_detection.h"
#include "scene_file.h"

// --scene FILE: a scene file, read and checked whole while the options are parsed, so that a
// refused one ends the program with its problem before anything is opened. It implies --pose:
// what a scene places stands on the markers' and boards' poses.
void addSceneOption(CLI::App& app, arv::detail::DetectionOptions& options,
                    std::optional<arv::Scene>& scene, const std::string& description);
