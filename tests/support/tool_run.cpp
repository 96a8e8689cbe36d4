/*
 * Runs command-line tools through the shell and returns their exit status with what they wrote.
 * Each run captures its streams in its own temporary directory, so parallel runs cannot mix their
 * output.
 */
#include "tool_run.h"

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "test_video.h"

ToolResult runTool(const std::string& tool, const std::vector<std::string>& arguments) {
    const TempDir streams;
    std::string command = "'" + tool + "'";
    // Single quotes keep spaces and `$` from the shell, so an argument must not contain a single
    // quote itself.
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " >" + streams.file("out") + " 2>" + streams.file("err");
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(streams.file("out")),
            readFile(streams.file("err"))};
}

std::vector<ToolResult> runTools(const std::vector<ToolCall>& calls) {
    std::vector<ToolResult> results(calls.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // The atomic counter gives each index to one worker, so no two write the same result.
        for (size_t i; (i = next++) < calls.size();)
            results[i] = runTool(calls[i].tool, calls[i].arguments);
    };
    // hardware_concurrency() may return 0.
    std::vector<std::thread> workers(std::max(2u, std::thread::hardware_concurrency()));
    for (std::thread& worker : workers) worker = std::thread(work);
    for (std::thread& worker : workers) worker.join();
    return results;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

long lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }
