#pragma once

#include <opencv2/core.hpp>

#include "marker_image.h"

// A square print: a grey image (CV_8UC1, 0 ink, 255 paper) whose black square's outer edge
// lies inset of the image side in from each edge; the paper around it is part of the print.
struct PrintedSquare {
    cv::Mat image;
    double inset = 0.0;
};

// One of our markers as the marker printer draws it, white margin included.
PrintedSquare printedMarker(int id);

// How a print looks in the scene's light: ink is never quite black nor paper quite white, and
// the light falls off across it. shading is the relative change of brightness from the print's
// centre to its right edge (first) and to its bottom edge (second).
struct PrintLook {
    double ink = 40.0;
    double paper = 210.0;
    cv::Vec2d shading{0.0, 0.0};
};

// Lays print over scene (CV_32FC3, grey levels 0..255) so that the outer corners of its black
// square land on border; edges are anti-aliased by rendering at four times the resolution and
// averaging back down, so that the true corners are where the pixels say they are.
void pastePrint(cv::Mat& scene, const PrintedSquare& print, const PrintLook& look,
                const MarkerQuad& border);
