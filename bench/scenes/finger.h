#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "marker_image.h"

// A finger over a print: a skin-coloured capsule on the print's plane, placed in the
// coordinates of its black square ((0, 0) at the printed top-left corner, (1, 1) at the
// bottom-right), from its base outside the print to its rounded tip over the square.
struct Finger {
    cv::Point2d base, tip;
    double radius = 0.1;
    cv::Vec3d tone;  // BGR grey levels along its middle; its sides are darker
};

// The finger as seen over the square whose outer corners are border: a convex polygon.
std::vector<cv::Point2f> fingerOutline(const Finger& finger, const MarkerQuad& border);

// The share of the black square's seen area that the finger hides.
double coveredShare(const Finger& finger, const MarkerQuad& border);

// A finger of one of a few skin tones entering over one edge of the square, or over one
// corner, reaching in as far as it takes to hide the covered share of the square as seen.
Finger drawFinger(cv::RNG& rng, const MarkerQuad& border, bool overCorner, double covered);

// Draws the finger over scene (CV_32FC3), its edges anti-aliased.
void paintFinger(cv::Mat& scene, const Finger& finger, const MarkerQuad& border);
