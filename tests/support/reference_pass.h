#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "marker.h"

// The per-frame work written the plain way, pixel loop by pixel loop and whole-frame warps;
// the viewer's faster code must give the same bytes. Used by tests and benchmarks.

// The whole detection of a grey frame: the OpenCV calls stage by stage, cells counted one
// by one.
void referenceDetectMarkers(const cv::Mat& gray, std::vector<arv::detail::Marker>& markers,
                            std::vector<cv::Mat>& canonicalMarkers);

// The 5 by 5 code cells of a binarised canonical image, each counted with countNonZero.
cv::Mat referenceReadBitGrid(const cv::Mat& canonicalMarker);

// The frame upside down with its channels in red-green-blue order, as glDrawPixels reads it.
cv::Mat referenceBackgroundBuffer(const cv::Mat& shownFrame);

// A copy of resized with the picture warped onto the whole frame for every marker and pasted
// wherever the warped blue value is not zero.
cv::Mat referenceOverlay(const cv::Mat& resized, const cv::Mat& picture,
                         const std::vector<arv::detail::Marker>& markers,
                         const std::vector<cv::Mat>& canonicalMarkers);
