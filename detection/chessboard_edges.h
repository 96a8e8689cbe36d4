#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace arv::detail {

// The inner corners of the whole board that those found in a view of a chessboard
// (innerCorners across and down, row by row, in grey) seem to be part of: innerCorners itself
// unless rows or columns of corners seem to go on past them. Looks a square past each edge,
// where a whole board has its paper margin, for what looks like inner corners: four quadrants
// whose diagonal pairs match each other and differ from the other pair as the found corners'
// do; half or more of a line's points looking so is taken as a line more, and the next square
// out looked at. Only a guess, through the homography of the found corners: the board finder
// has the last word.
cv::Size seemingBoardCorners(const cv::Mat& grey, cv::Size innerCorners,
                             const std::vector<cv::Point2f>& corners);

}  // namespace arv::detail
