/*
 * Assembles the _arviewer module; Camera, Pose and Detection are bound before Detector, so its
 * signatures show their Python names.
 */
#include <arviewer/version.h>

#include "bindings.h"

PYBIND11_MODULE(_arviewer, module) {
    module.doc() = "Square fiducial markers: detection, poses, camera files";
    module.attr("__version__") = ARVIEWER_VERSION_STRING;
    bindCamera(module);
    bindDetectionRecords(module);
    bindDetection(module);
    bindMarkerImage(module);
    bindCalibration(module);
    bindBoard(module);
}
