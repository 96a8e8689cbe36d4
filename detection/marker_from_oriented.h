#pragma once

#include <opencv2/core.hpp>

#include "marker.h"
#include "oriented_marker.h"

// The record the viewer draws from, made from a robust reading: corners rounded to whole
// pixels, centre the rounded mean of the sub-pixel corners, and the transforms to and from
// the canonical square computed from the sub-pixel corners (printed top-left to the square's
// top-left), so that a picture pasted over the marker lands upright.
Marker markerFromOriented(const OrientedMarker& oriented);

// The marker's canonical image as read from gray, the image it was found in (of size
// sourceSize, while the marker's coordinates are in pixels of frameSize).
cv::Mat canonicalImageFromSource(const Marker& marker, const cv::Mat& gray, cv::Size frameSize);
