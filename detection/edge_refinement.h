#pragma once

#include <opencv2/core.hpp>

#include "quad.h"

// Moves the corners of a dark square's rough outline onto its true edges: along each side,
// grey profiles across the side locate the step from the dark inside to the light outside to
// a fraction of a pixel, a straight line is fitted through those steps (points far off it
// dropped), and each corner becomes the crossing of its two sides' lines. reach is how far
// (pixels of gray) the true edge may lie from the rough side. Only the part of a side inside
// the image is measured, and points that do not lie on the line the others make (where a
// fingertip or a highlight hides the side) are dropped; a side along the frame's edge with no
// paper left beyond it to measure is taken to lie on the frame's edge, and one too little of
// which is inside the frame stays where it was guessed. False when a side in the frame shows
// no clear straight edge, in which case quad is left as it was.
bool refineQuadEdges(const cv::Mat& gray, float reach, Quad& quad);
