#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "marker.h"

// Picture pixels to frame pixels for one marker: the picture is stretched over the marker's
// whole canonical square, border included, whatever its own aspect ratio, then carried into
// the frame by the marker's inverse rectification.
cv::Mat pictureToFrame(cv::Size pictureSize, cv::Size canonicalSize, const cv::Mat& fromCanonical);

// The part of the frame that the picture warped by pictureToFrame can touch: its bounding box
// widened by the one pixel that bilinear interpolation reaches beyond, clipped to the frame.
// The whole frame when the warp sends part of the picture to infinity.
cv::Rect warpedPictureBounds(const cv::Mat& pictureToFrame, cv::Size pictureSize,
                             cv::Size frameSize);

// A copy of resized with the picture pasted over every marker, in list order, whatever its id.
// Warped pixels whose blue value is 0 count as transparent. canonicalMarkers pairs up with
// markers, or is empty (the robust mode's markers, on the standard canonical square).
void pastePictureOverMarkers(const cv::Mat& resized, const cv::Mat& picture,
                             const std::vector<arv::detail::Marker>& markers,
                             const std::vector<cv::Mat>& canonicalMarkers, cv::Mat& composite);
