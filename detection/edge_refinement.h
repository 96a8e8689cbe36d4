#pragma once

#include <opencv2/core.hpp>

#include "quad.h"

namespace arv::detail {

// How far the true edge of a side may lie from the rough one: a share of the square's cells
// as deep as they are across that side (a square seen obliquely has shallow cells across its
// long sides, and a profile reaching two cells in finds the code's edges), within bounds, in
// pixels of the image measured.
struct EdgeReach {
    float cells;
    float minPixels, maxPixels;
};

// Moves the corners of a dark square's rough outline onto its true edges: along each side,
// grey profiles across the side locate the step from the dark inside to the light outside to
// a fraction of a pixel, a straight line is fitted through those steps (points far off it
// dropped), and each corner becomes the crossing of its two sides' lines. The true edge may lie
// as far from the rough side as reach says. Only the part of a side inside
// the image is measured, and points that do not lie on the line the others make (where a
// fingertip or a highlight hides the side) are dropped; a side along the frame's edge with no
// paper left beyond it to measure is taken to lie on the frame's edge, and one too little of
// which is inside the frame stays where it was guessed. False when a side in the frame shows
// no clear straight edge, in which case quad is left as it was.
bool refineQuadEdges(const cv::Mat& gray, const EdgeReach& reach, Quad& quad);

// For a square whose cells are all narrower than a few pixels, so that the blur spreads the
// cells beside an edge into its step: one more pass of refineQuadEdges with the steps placed by
// a fit of the blurred cells across them (fitBlurredCells) rather than at their half-rise. For
// the corners of a marker read, once settled. False, quad left as it was, for a larger square or
// when the pass fails.
bool placeNarrowEdges(const cv::Mat& gray, const EdgeReach& reach, Quad& quad);

// Refines quad again and again, each pass from the sides the last one found, until no corner
// moves by more than settled pixels or after maxPasses. A profile finds a soft edge only part
// of the way from where it is centred, so that one pass leaves the sides between the rough
// outline and the true edges. A pass that fails leaves quad as the one before made it.
void settleQuadEdges(const cv::Mat& gray, const EdgeReach& reach, float settled, int maxPasses,
                     Quad& quad);

}  // namespace arv::detail
