#include "bindings.h"

void bindDetection(pybind11::module_&) {}
