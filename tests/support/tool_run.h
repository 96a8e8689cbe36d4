#pragma once

#include <string>
#include <vector>

// A command-line tool's exit status (-1 when it did not exit normally) and both its streams.
struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

// Runs a built tool with the given arguments; both streams go to files, so neither is a
// terminal.
ToolResult runTool(const std::string& tool, const std::vector<std::string>& arguments);

std::string readFile(const std::string& path);

long lineCount(const std::string& text);
