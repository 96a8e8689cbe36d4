/*
 * Checks a marker printer from outside, by reading the physical size from an SVG file and by
 * running the program with arguments it must refuse.
 */
#include "support/printed_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/test_video.h"
#include "support/tool_run.h"

cv::Size2d svgSizeInMm(const std::string& path) {
    // The pattern wants width directly followed by height, both in mm; another order or unit gives
    // no match.
    static const std::regex kRoot(R"(<svg [^>]*width="([0-9.]+)mm" height="([0-9.]+)mm")");
    const std::string text = readFile(path);
    std::smatch match;
    if (!std::regex_search(text, match, kRoot)) return {-1, -1};
    return {std::stod(match[1]), std::stod(match[2])};
}

void expectRefusedWritingNothing(const std::string& printer,
                                 const std::vector<PrintRefusal>& cases) {
    // The directories live until the function returns, so they can still be inspected after all
    // runs have ended.
    std::vector<TempDir> dirs(cases.size());
    std::vector<ToolCall> calls;
    for (size_t i = 0; i < cases.size(); ++i) {
        calls.push_back({printer, cases[i].arguments});
        calls.back().arguments.insert(calls.back().arguments.end(),
                                      {"--out", dirs[i].file(cases[i].file)});
    }
    const std::vector<ToolResult> results = runTools(calls);
    for (size_t i = 0; i < cases.size(); ++i) {
        // Names the failing case, since the expectations below are shared by all of them.
        SCOPED_TRACE(testing::PrintToString(cases[i].arguments) + " to " + cases[i].file);
        EXPECT_EQ(results[i].status, 2);
        EXPECT_EQ(lineCount(results[i].err), 1) << results[i].err;
        EXPECT_TRUE(std::filesystem::is_empty(dirs[i].str()));
    }
}
