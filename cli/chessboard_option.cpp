/*
 * Turns the text of a COLSxROWS option into a cv::Size while CLI11 parses the command line. The
 * caller's size is written last, after form and range have passed, so a refused text leaves it as
 * it was.
 */
#include "chessboard_option.h"

#include <algorithm>
#include <regex>

namespace {

bool parseInnerCorners(const std::string& text, cv::Size& innerCorners) {
    // At most three digits, so that the numbers fit an int before their range is checked.
    static const std::regex kForm(R"((\d{1,3})x(\d{1,3}))");
    std::smatch match;
    // The whole text must fit the form, so 9x6mm, -9x6 and 9X6 are refused and stoi only ever sees
    // digits.
    if (!std::regex_match(text, match, kForm)) return false;
    const cv::Size corners(std::stoi(match[1]), std::stoi(match[2]));
    // The smaller number is held to the lower bound and the larger to the upper: 2x9 fails on its
    // 2, 9x101 on its 101.
    if (std::min(corners.width, corners.height) < kMinChessboardCorners ||
        std::max(corners.width, corners.height) > kMaxChessboardCorners) {
        return false;
    }
    innerCorners = corners;
    return true;
}

}  // namespace

CLI::Option* addInnerCornersOption(CLI::App& app, const std::string& name, cv::Size& innerCorners,
                                   const std::string& description) {
    // The callback runs during parsing, after this function has returned: name is therefore copied
    // into it, and innerCorners, held by reference, must still exist then.
    return app
        .add_option_function<std::string>(
            name,
            [name, &innerCorners](const std::string& text) {
                if (!parseInnerCorners(text, innerCorners)) {
                    throw CLI::ValidationError(
                        name, "needs inner corners as COLSxROWS, each from " +
                                  std::to_string(kMinChessboardCorners) + " to " +
                                  std::to_string(kMaxChessboardCorners) + ", not " + text);
                }
            },
            description)
        ->type_name("COLSxROWS");
}
