#include "tool_run.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "test_video.h"

ToolResult runTool(const std::string& tool, const std::vector<std::string>& arguments) {
    const TempDir streams;
    std::string command = "'" + tool + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " >" + streams.file("out") + " 2>" + streams.file("err");
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(streams.file("out")),
            readFile(streams.file("err"))};
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

long lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }
