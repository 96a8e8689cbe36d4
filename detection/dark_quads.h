#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "quad.h"

// Outer boundaries of the dark regions of a binarised frame (255 = dark) that have at least
// minPoints boundary pixels and whose outline is close to a convex quadrilateral with no
// very short side: where a marker's black square may be. A marker's border and the black code
// cells that touch it form one dark region, so each marker gives one outline; the boundaries of
// holes (the light paper around a marker on dark ground among them) are never candidates.
void findDarkQuads(const cv::Mat& dark, int minPoints, std::vector<Quad>& quads);
