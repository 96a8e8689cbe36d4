#pragma once

#include <opencv2/core.hpp>

#include "quad.h"

// Moves the corners of a dark square's rough outline onto its true edges: along each side,
// grey profiles across the side locate the step from the dark inside to the light outside to
// a fraction of a pixel, a straight line is fitted through those steps (points far off it
// dropped), and each corner becomes the crossing of its two sides' lines. reach is how far
// (pixels of gray) the true edge may lie from the rough side. False when a side shows no clear
// straight edge, in which case quad is left as it was.
bool refineQuadEdges(const cv::Mat& gray, float reach, Quad& quad);
