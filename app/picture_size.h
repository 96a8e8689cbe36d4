#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <string>

// A picture's size read from its header alone, without decoding it: PNG and JPEG, the formats
// pictures come in; nothing for other formats or for a file that is not such a picture.
std::optional<cv::Size2d> pictureSizeFromHeader(const std::string& path);
