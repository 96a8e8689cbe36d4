#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "quad.h"

namespace arv::detail {

// What one dark region may be the black square of: its corners as guessed from its outline
// (clockwise, pixels of the binarised frame, possibly beyond it), the likeliest first.
using SquareGuesses = std::vector<Quad>;

// The dark regions of a binarised frame (255 = dark) with at least minPoints boundary pixels
// whose outline is close to a convex quadrilateral with no very short side, or shows straight
// parts of four sides of one: where a marker's black square may be. A marker's border and the
// black code cells that touch it form one dark region, so each marker gives one region; the
// boundaries of holes (the light paper around a marker on dark ground among them) are never
// candidates. A region that reaches the frame's edge may be a square that ends there or one
// that goes on beyond it, by up to a quarter of its depth: each is a guess.
void findDarkQuads(const cv::Mat& dark, int minPoints, std::vector<SquareGuesses>& regions);

// Only the dark regions whose outline alone is a quadrilateral, compact and clear of the frame's
// edge: squares that stand apart from everything dark around them, the likeliest guess of each.
void findSeparateDarkQuads(const cv::Mat& dark, int minPoints, std::vector<Quad>& squares);

// Whether two outlines are of one square: about the same centre and side.
bool sameSquare(const Quad& a, const Quad& b);

}  // namespace arv::detail
