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

// One run of a tool, for a table of cases.
struct ToolCall {
    std::string tool;
    std::vector<std::string> arguments;
};

// Runs every call, as many at a time as the machine has cores, and returns their results in
// the calls' order: for tables of cases whose runs do not depend on each other.
std::vector<ToolResult> runTools(const std::vector<ToolCall>& calls);

std::string readFile(const std::string& path);

long lineCount(const std::string& text);
