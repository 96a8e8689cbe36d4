#pragma once

#include <opencv2/core.hpp>

// Where a marker's edge lies along the profile through p in direction n (from the dark square
// to the light paper), when its cells are so narrow against the blur that the steps of the
// cells beside the edge reach into it. Four levels, each of its own grey (the code cell behind
// the border, the border's ink and the paper margin, a cell wide each, then the ground beyond),
// blurred alike, are fitted to the grey across 1.5 cells on each side of start (distances along
// n from p, in pixels; cell is the cells' depth across the edge). The half-rise of the profile
// alone is pulled towards the darker of the two neighbours; the fit is not. False where the
// profile leaves the image or no rising edge fits.
bool fitBlurredCells(const cv::Mat& gray, cv::Point2f p, cv::Point2f n, float start, float cell,
                     float& edge);
