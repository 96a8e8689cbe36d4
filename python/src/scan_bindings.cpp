/*
 * Defines bindScanning with an empty body: calling it adds nothing.
 */
#include "bindings.h"

void bindScanning(pybind11::module_&) {}
