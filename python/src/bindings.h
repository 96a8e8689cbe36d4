#pragma once

#include <pybind11/pybind11.h>

// Each part of the module adds its classes and functions to it.
void bindDetection(pybind11::module_& module);
void bindScanning(pybind11::module_& module);
