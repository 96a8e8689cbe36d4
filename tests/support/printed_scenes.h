#pragma once

#include <opencv2/core.hpp>

#include "camera_model.h"
#include "marker_image.h"

// Synthetic frames with printed markers at known places, for tests that check detections
// against the true corners.

const cv::Size kSceneSize(640, 360);

// A marker as printed and seen under room light: ink never quite black, paper never quite
// white. Large enough that pasting it into a frame only ever shrinks it.
cv::Mat printedMarker(int id);

// Broad shading and finer blotches around a grey level, with no sharp edges.
cv::Mat texturedBackground(uint64_t seed, double level = 128.0, cv::Size size = kSceneSize);

// One box of random size and turn, dark or light, in each cell of a 6 by 3 grid, half of them
// with a smaller box inside: squares for a detector to look into, none of them a marker.
cv::Mat clutter(uint64_t seed);

// A little lens softness, so that edges are not unnaturally perfect.
cv::Mat photograph(cv::Mat frame, double blurSigma = 0.7);

// Outer corners of a marker's black border, a square of the given side turned clockwise by
// turnDegrees about centre, from the printed top-left corner; topScale shortens the top side
// as when the top of the marker leans away from the camera.
MarkerQuad borderCorners(cv::Point2f centre, float side, float turnDegrees, float topScale = 1.0f);

// Pastes a printed marker image so that its black border's outer corners land on border.
void pasteOnBorder(cv::Mat& frame, const cv::Mat& printed, const MarkerQuad& border);

// A camera without lens distortion: its focal lengths and principal point (pixels) for images
// of the given size.
arv::CameraModel pinholeCamera(double fx, double fy, double cx, double cy, cv::Size imageSize);

// The rotation by the given angle about an axis (any length): poses of markers in tests.
cv::Matx33d rotation(const cv::Vec3d& axis, double degrees);

// A marker facing the camera, upright, tilted by the given angle about a diagonal.
cv::Matx33d tiltedFacingCamera(double degrees);

// How far, in degrees, a measured pose's rotation (Rodrigues vector) is from the true one.
double degreesFrom(const cv::Vec3d& rvec, const cv::Matx33d& truth);

// The corners of a marker's black square (printed top-left first, clockwise) as camera sees
// it at pose R, t, the square side long (marker frame: origin at the square's centre, x toward
// the printed right edge, y toward the printed top edge, z out of the printed face).
MarkerQuad projectedMarkerCorners(const cv::Matx33d& R, const cv::Vec3d& t, double side,
                                  const arv::CameraModel& camera);
