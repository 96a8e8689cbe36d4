#pragma once

#include <opencv2/core.hpp>

namespace arv::detail {

// Where a point of a source image lands in the same image resized to frameSize, as
// cv::resize samples it (pixel centres at whole numbers), and back.
cv::Point2f sourceToFrame(cv::Point2f p, cv::Size sourceSize, cv::Size frameSize);
cv::Point2f frameToSource(cv::Point2f p, cv::Size sourceSize, cv::Size frameSize);
// The same in double precision, which maps a float point there and back to the same float.
cv::Point2d sourceToFrame(cv::Point2d p, cv::Size sourceSize, cv::Size frameSize);
cv::Point2d frameToSource(cv::Point2d p, cv::Size sourceSize, cv::Size frameSize);

}  // namespace arv::detail
