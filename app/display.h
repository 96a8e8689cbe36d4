#pragma once

#include <opencv2/core.hpp>

// Everything a successfully read frame goes through before it is shown.
void processFrame(const cv::Mat& frame);

// One pass of the frame loop: read, process, draw, swap.
void display();
