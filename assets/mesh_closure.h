#pragma once

#include <cstdint>
#include <vector>

#include "vector3.h"

// True when the triangles bound a solid and every one winds counter-clockwise seen from
// outside it: with the vertices that share a position taken as one point (a texture seam
// copies them), each edge is run along exactly once in each direction, no triangle collapses
// onto a line, and the volume they enclose is positive. Seen from outside such a surface, every
// back face lies behind a front face, so leaving the back faces out draws the same picture.
bool boundsSolidOutward(const std::vector<Vector3>& positions,
                        const std::vector<uint16_t>& indices);
