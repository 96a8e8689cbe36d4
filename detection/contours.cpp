#include "contours.h"

#include <opencv2/imgproc.hpp>

namespace arv::detail {

void binarizeFrame(const cv::Mat& gray, cv::Mat& bw) {
    // The threshold asserts on an empty image; an empty frame simply has no foreground.
    if (gray.empty()) {
        bw.release();
        return;
    }
    cv::adaptiveThreshold(gray, bw, 255.0, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY_INV, 7,
                          7.0);
}

void extractContours(cv::Mat& bw, std::vector<Contour>& contours, int minContourPoints) {
    std::vector<Contour> allContours;
    contours.clear();
    cv::findContours(bw, allContours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE, cv::Point(0, 0));
    for (Contour& contour : allContours) {
        if (static_cast<int>(contour.size()) > minContourPoints)
            contours.push_back(std::move(contour));
    }
}

}  // namespace arv::detail
