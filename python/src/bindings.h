#pragma once

#include <pybind11/pybind11.h>

// Each part of the module adds its classes and functions to it; cameras, poses and detections
// first, since the detector and the calibration take and give them.
void bindCamera(pybind11::module_& module);
void bindDetectionRecords(pybind11::module_& module);
void bindDetection(pybind11::module_& module);
void bindMarkerImage(pybind11::module_& module);
void bindCalibration(pybind11::module_& module);
void bindBoard(pybind11::module_& module);
