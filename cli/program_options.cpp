#include "program_options.h"

#include <cstdio>

void addDetectionOptions(CLI::App& app, DetectionOptions& options) {
    app.add_flag_function(
        "--robust", [&options](std::int64_t) { options.mode = DetectionMode::Robust; },
        "Find small, distant and steep markers too, refuse whatever is not clearly a marker, "
        "and give sub-pixel corners from each marker's printed top-left corner");
}

int refuseUsage(const CLI::App& app, const std::string& problem) {
    std::fprintf(stderr, "%s: %s (see --help)\n", app.get_name().c_str(), problem.c_str());
    return 2;
}

int parseProgramOptions(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& error) {
        return refuseUsage(app, error.what());
    }
    return -1;
}
