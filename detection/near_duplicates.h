#pragma once

#include <vector>

#include "marker.h"

namespace arv::detail {

// Candidates whose corresponding corners lie within 10 pixels root-mean-square stand for one
// square: of each such pair the one with the shorter outline is dropped (the earlier one on a
// tie). The survivors, each with its centre set, replace the contents of result.
void removeNearDuplicates(std::vector<Marker>& candidates, std::vector<Marker>& result);

// Outline length from corner 0 through the last corner, without the closing edge; also stored
// in the marker.
float measurePerimeter(Marker& marker);

}  // namespace arv::detail
