#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace arv::detail {

using Contour = std::vector<cv::Point>;

// Foreground (255) where a pixel is darker than its 7 by 7 Gaussian-weighted surroundings by
// at least 7 grey levels: the edges of a black marker border among them. An empty gray gives
// an empty bw.
void binarizeFrame(const cv::Mat& gray, cv::Mat& bw);

// Every region boundary of bw, uncompressed, that has more than minContourPoints points, in
// the order the search returns them. The search may overwrite bw.
void extractContours(cv::Mat& bw, std::vector<Contour>& contours, int minContourPoints);

}  // namespace arv::detail
