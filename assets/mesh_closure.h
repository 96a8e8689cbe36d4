#pragma once

#include <cstdint>
#include <vector>

#include "vector3.h"

// When the triangles bound solids and every one winds counter-clockwise seen from outside:
// the triangle across each edge, entry 3t + k being the one on the other side of the edge
// from corner k to corner k + 1 of triangle t. Empty when they do not: with the vertices that
// share a position taken as one point (a texture seam copies them), each edge must be run along
// exactly once in each direction, no triangle may collapse onto a line, and every connected
// piece must enclose a positive volume. Seen from outside such a surface, every back face lies
// behind a front face.
std::vector<uint32_t> neighboursInSolid(const std::vector<Vector3>& positions,
                                        const std::vector<uint16_t>& indices);
