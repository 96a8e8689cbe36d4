#pragma once

#include <opencv2/core.hpp>

namespace arv::detail {

// How clearly the code of a grey canonical image (as makeCanonicalImages makes it, before it is
// binarised) reads, 0 to 1: of its 25 code cells, the smallest distance of a cell's grey from
// the image's Otsu threshold, on the side the cell was read as, as a share of half the
// difference between the mean grey of the ink and that of the paper (the pixels on either side
// of the threshold), capped at 1. A cell's grey is the mean of its middle quarter, which the
// blur from its neighbours barely reaches.
double canonicalCodeConfidence(const cv::Mat& canonicalGrey);

}  // namespace arv::detail
