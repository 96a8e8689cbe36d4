/*
 * Keeps one temporary directory per process, made when a path in it is first asked for and removed
 * with its contents by a static object's destructor; a directory or file that cannot be made
 * aborts the run.
 */
#include "input_file.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct InputDirectory {
    fs::path path;
    InputDirectory() {
        std::string pattern = (fs::temp_directory_path() / "arviewer-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so pattern holds the directory's real name
        // afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~InputDirectory() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& inputDirectory() {
    static const InputDirectory directory;
    return directory.path;
}

}  // namespace

std::string inputDirectoryFile(const std::string& name) {
    return (inputDirectory() / name).string();
}

std::string writeInputFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = inputDirectoryFile(name);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) std::abort();
    return path;
}
