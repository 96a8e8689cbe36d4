/*
 * Looks for a file under the name as given, then in folders beside the executable's own, and
 * returns the name unchanged when none has it.
 */
#include "runtime_files.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string findRuntimeFile(const std::string& name, const std::string& executable) {
    std::error_code error;
    if (fs::is_regular_file(name, error)) return name;
    const fs::path bin = fs::path(executable).parent_path();
    for (const fs::path& folder : {bin / ".." / "data", bin / ".." / "share" / "arviewer"}) {
        const fs::path candidate = folder / name;
        // With the executable at /opt/v/bin/x, the first candidate normalises to /opt/v/data/ plus
        // the name.
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    }
    return name;
}

std::string findRuntimeFile(const std::string& name) {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? name : findRuntimeFile(name, self.string());
}
