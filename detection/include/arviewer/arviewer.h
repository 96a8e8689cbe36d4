#pragma once

/// @file
/// The marker detection library, the one header a program includes: arv::Detector finds the
/// markers of an image (detector.h) and returns an arv::Detection each (detection.h), with its
/// pose (pose.h) through a camera (camera.h) on request; arv::boardPose (board.h) the pose of
/// several markers printed on one sheet; arv::DetectionTrace (trace.h) shows each stage's time
/// and pictures; version.h the library's version.

#include <arviewer/board.h>
#include <arviewer/camera.h>
#include <arviewer/detection.h>
#include <arviewer/detector.h>
#include <arviewer/pose.h>
#include <arviewer/trace.h>
#include <arviewer/version.h>
