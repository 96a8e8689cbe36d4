#pragma once

#include <opencv2/core.hpp>

#include "marker.h"
#include "oriented_marker.h"

namespace arv::detail {

// The record the viewer draws from, made from a robust reading: corners rounded to whole
// pixels, centre the rounded mean of the sub-pixel corners, and the transforms to and from
// the canonical square computed from the sub-pixel corners (printed top-left to the square's
// top-left), so that a picture pasted over the marker lands upright.
Marker markerFromOriented(const OrientedMarker& oriented);

}  // namespace arv::detail
