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

// Light on a print beyond its even shading is placed in the coordinates of its black square:
// (0, 0) at the printed top-left corner, (1, 1) at the bottom-right, the paper around it
// beyond, so that every print laid on the same square (a tag as one of our markers) gets the
// same light.

// Light falling from full to dimmed across a band that starts at from and runs along across
// (whose length is the band's width), dimmed beyond it: a wide band is a gradient, a narrow one
// a shadow's edge.
struct LightFalloff {
    cv::Point2d from;
    cv::Vec2d across{1.0, 0.0};
    double dimmed = 1.0;
};

// A specular highlight: grey levels added, peak at the centre, a Gaussian of sigma around it.
struct Glare {
    cv::Point2d centre;
    double sigma = 1.0;
    double peak = 0.0;
};

// How a print looks in the scene's light: ink is never quite black nor paper quite white, and
// the light falls off across it. shading is the relative change of brightness from the print's
// centre to its right edge (first) and to its bottom edge (second).
struct PrintLook {
    double ink = 40.0;
    double paper = 210.0;
    cv::Vec2d shading{0.0, 0.0};
    LightFalloff falloff;  // none unless set
    Glare glare;           // none unless set
};

// The share of full light that falloff leaves at p, and the grey levels that glare adds there
// (p in the black square's coordinates).
double lightAt(const LightFalloff& falloff, cv::Point2d p);
double glareAt(const Glare& glare, cv::Point2d p);

// Lays print over scene (CV_32FC3, grey levels 0..255) so that the outer corners of its black
// square land on border; edges are anti-aliased by rendering at four times the resolution and
// averaging back down, so that the true corners are where the pixels say they are.
void pastePrint(cv::Mat& scene, const PrintedSquare& print, const PrintLook& look,
                const MarkerQuad& border);
