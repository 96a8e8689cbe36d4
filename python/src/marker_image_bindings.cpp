/*
 * Adds marker_image to the module: checks the id and the side, has the marker drawn as a grey
 * cv::Mat and returns a numpy copy that owns its pixels.
 */
#include <string>

#include "bindings.h"
#include "image_arrays.h"
#include "marker_image.h"

namespace py = pybind11;

namespace {

py::array_t<uint8_t> markerImage(int id, int side) {
    if (id < 0 || id > arv::detail::kMaxMarkerId)
        throw py::value_error("id must be from 0 to " + std::to_string(arv::detail::kMaxMarkerId) + ", not " +
                              std::to_string(id));
    // Below this a cell would be 0 pixels wide. A side of 100 gives cells of 100 // 9 = 11 pixels,
    // with 1 pixel left over.
    if (side < kMarkerImageCells)
        throw py::value_error("side must be at least " + std::to_string(kMarkerImageCells) +
                              " pixels, one a cell, not " + std::to_string(side));
    return arrayFromGreyImage(markerOfSide(id, side));
}

}  // namespace

void bindMarkerImage(py::module_& module) {
    module.def("marker_image", &markerImage, py::arg("id"), py::arg("side"),
               R"(The printed marker id (0 to 1023) as armarker writes it: a grey (uint8) image
side by side pixels, white 255 and black 0. Its 9 by 9 cells (the 5 by 5 code, a black border
one cell wide, a white margin one cell wide) are whole pixels, side // 9 each, centred on
white; the outer corners of the black border are what a detector finds.)");
}
