#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The fuzz input written as a file with the given name, in a directory of this process's own
// (so that parallel jobs never share one), for code that reads files by path. Each call
// overwrites the file of that name; the directory is removed when the process ends.
std::string writeInputFile(const std::string& name, const uint8_t* data, size_t size);

// The path of another file in that directory.
std::string inputDirectoryFile(const std::string& name);
