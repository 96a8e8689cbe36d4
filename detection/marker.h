#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace arv::detail {

// One square found in a frame, carried through the detection stages: the candidate stage
// gives it corners, duplicate removal its perimeter and centre, the canonical-image stage its
// transforms, recognition its identifier. Coordinates are pixels of the 640-wide grey frame.
class Marker {
  public:
    std::vector<cv::Point> corners;  // four, clockwise as seen in the image
    cv::Point center{0, 0};
    float perimeter = 0.0f;
    int id = -1;            // 0..1023 when a valid code was read, else -1
    cv::Mat toCanonical;    // 3x3 double: frame to the 100 by 100 canonical square
    cv::Mat fromCanonical;  // its inverse

    // Centre = mean of the corners, rounded half to even.
    void updateCenter();
};

}  // namespace arv::detail
