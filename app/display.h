#pragma once

#include <opencv2/core.hpp>

// Everything a successfully read frame goes through before it is shown. A frame too tall to
// process is refused in one line on standard output and counts as a failed read: false, and
// what is shown stays.
bool processFrame(const cv::Mat& frame);

// One pass of the frame loop: read, process, draw, swap.
void display();
