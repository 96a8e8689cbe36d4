#pragma once

#include <opencv2/core.hpp>
#include <string>

// Writes image as a PNG file that records dpi dots per inch (a pHYs chunk in pixels per metre),
// so that printing it at 100 % gives its intended size; OpenCV's own PNG writer records no
// resolution. False when the image cannot be encoded or the file written.
bool writePngAtResolution(const std::string& path, const cv::Mat& image, double dpi);
