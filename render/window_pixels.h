#pragma once

#include <opencv2/core.hpp>

// The window's back buffer as drawn so far, as an 8-bit BGR image with its rows top down.
cv::Mat readWindow(cv::Size window);
