#pragma once

#include <CLI/CLI.hpp>
#include <opencv2/core.hpp>
#include <string>

// The board finder needs more than two inner corners each way; far more than anyone prints
// would only make a page too large to draw.
constexpr int kMinChessboardCorners = 3;
constexpr int kMaxChessboardCorners = 100;

// An option whose value is a chessboard's inner corners (where four squares meet) written
// COLSxROWS, such as 9x6: COLS across, ROWS down, each from kMinChessboardCorners to
// kMaxChessboardCorners. Any other value is a bad value in the shared conventions.
CLI::Option* addInnerCornersOption(CLI::App& app, const std::string& name, cv::Size& innerCorners,
                                   const std::string& description);
