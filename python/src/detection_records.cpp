/*
 * Gives Python the two results of a detection, Pose and Detection, as records with read-only
 * attributes, a repr and pickling. Vectors, corners and centres are copied into new numpy arrays
 * on each access, so changing one leaves the record alone. A Pose can be made from Python and is
 * unpickled through the same poseOf; a Detection has no Python constructor and is rebuilt by
 * detectionOf from the eight-item tuple that detectionState makes. Those two functions must agree
 * on the order of the items.
 */
#include <arviewer/detector.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <optional>
#include <string>

#include "bindings.h"
#include "numpy_values.h"

namespace py = pybind11;

namespace {

// A new array each time, so pose.rvec[0] = 1 in Python changes only that copy.
py::array_t<double> vectorArray(const cv::Vec3d& vector) { return arrayOf(vector.val, {3}); }

cv::Vec3d vectorOf(const py::handle& values, const std::string& name) {
    const auto array = doublesOf(values, name);
    // Only the number of values counts, not their shape: (3,), (3, 1) and (1, 3) are all taken, so
    // the column vectors OpenCV's pose functions return can be passed as they are.
    if (array.size() != 3) throw py::value_error(name + " must be 3 numbers");
    return {array.data()[0], array.data()[1], array.data()[2]};
}

// Shared by the constructor and unpickling. Both vectors must hold 3 numbers; error is stored as
// given.
arv::MarkerPose poseOf(const py::handle& rvec, const py::handle& tvec, double error) {
    arv::MarkerPose pose;
    pose.rvec = vectorOf(rvec, "rvec");
    pose.tvec = vectorOf(tvec, "tvec");
    pose.error = error;
    return pose;
}

std::string poseText(const arv::MarkerPose& pose) {
    char text[200];
    // %g shortens each number to six significant digits, so a pose typed back from this text can
    // differ slightly; pickling keeps full doubles.
    std::snprintf(text, sizeof text, "Pose(rvec=(%g, %g, %g), tvec=(%g, %g, %g), error=%g)",
                  pose.rvec[0], pose.rvec[1], pose.rvec[2], pose.tvec[0], pose.tvec[1],
                  pose.tvec[2], pose.error);
    return text;
}

py::array_t<double> cornersArray(const arv::Detection& detection) {
    // Reads the four corners as one run of 8 doubles, x0, y0, x1, y1 and so on, which fills the
    // 4x2 array with one corner a row. This relies on the corners lying side by side as pairs of
    // doubles.
    return arrayOf(&detection.corners[0].x, {4, 2});
}

py::array_t<double> centerArray(const arv::Detection& detection) {
    // The same reading for a single point: y follows x directly in memory.
    return arrayOf(&detection.center.x, {2});
}

std::string detectionText(const arv::Detection& detection) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Detection(id=%d, center=(%g, %g), rotation=%d, symmetric=%s, erased=%d, "
                  "confidence=%g",
                  detection.id, detection.center.x, detection.center.y, detection.rotation,
                  detection.symmetric ? "True" : "False", detection.erased, detection.confidence);
    // The closing bracket is left out of the format above, so that the pose, when there is one,
    // can be put inside it.
    return text + (detection.pose ? ", pose=" + poseText(*detection.pose) : "") + ")";
}

py::tuple detectionState(const arv::Detection& detection) {
    // The pose goes in as a Pose object or None, so pickle stores it through Pose's own support.
    // An item added or moved here needs the same change in detectionOf, and a new count in its
    // size check.
    return py::make_tuple(detection.id, cornersArray(detection), centerArray(detection),
                          detection.rotation, detection.symmetric, detection.erased,
                          detection.confidence, detection.pose);
}

// The center is kept as it was rather than worked out again: in the contour mode it is the
// integer centre made from the corners, not their mean.
arv::Detection detectionOf(const py::tuple& state) {
    // Checked before any item is read, so a tuple of another length raises ValueError and not an
    // index error.
    if (state.size() != 8) throw py::value_error("not the state of a Detection");
    arv::Detection detection;
    detection.id = state[0].cast<int>();
    // c_style asks for values packed row by row, which the plain copy and the indexing below
    // depend on.
    const auto corners = state[1].cast<py::array_t<double, py::array::c_style>>();
    const auto center = state[2].cast<py::array_t<double, py::array::c_style>>();
    // The copy below always moves 8 doubles, so a shorter array would be read past its end without
    // this check.
    if (corners.size() != 8 || center.size() != 2)
        throw py::value_error("not the state of a Detection");
    // The reverse of cornersArray: the 8 values go back over the four points in the same x, y
    // order.
    std::copy(corners.data(), corners.data() + 8, &detection.corners[0].x);
    detection.center = {center.data()[0], center.data()[1]};
    detection.rotation = state[3].cast<int>();
    detection.symmetric = state[4].cast<bool>();
    detection.erased = state[5].cast<int>();
    detection.confidence = state[6].cast<double>();
    // None becomes an empty optional; otherwise the item must be a Pose, which pickle has already
    // rebuilt.
    detection.pose = state[7].cast<std::optional<arv::MarkerPose>>();
    return detection;
}

}  // namespace

void bindDetectionRecords(py::module_& module) {
    // Registered before Detection, whose pose attribute refers to it, so that the generated
    // signatures show the Python name.
    py::class_<arv::MarkerPose>(module, "Pose", R"(Where a marker is, seen from the camera.

rvec (Rodrigues rotation) and tvec carry points of the marker's frame into the camera's
(OpenCV's: x right, y down, z forward along the view). The marker's frame has its origin at the
centre of the black square, x toward the printed right edge, y toward the printed top edge and
z out of the printed face; lengths are in the unit of the detector's marker_side.)")
        .def(py::init(&poseOf), py::arg("rvec"), py::arg("tvec"), py::arg("error"))
        .def_property_readonly(
            "rvec", [](const arv::MarkerPose& pose) { return vectorArray(pose.rvec); },
            "The rotation as a Rodrigues vector (float64, 3), a copy.")
        .def_property_readonly(
            "tvec", [](const arv::MarkerPose& pose) { return vectorArray(pose.tvec); },
            "The translation (float64, 3), in marker_side's unit, a copy.")
        .def_readonly("error", &arv::MarkerPose::error,
                      "How far the corners reproject from the detected ones (RMS, pixels).")
        .def("__repr__", &poseText)
        .def(py::pickle(
            [](const arv::MarkerPose& pose) {
                return py::make_tuple(vectorArray(pose.rvec), vectorArray(pose.tvec), pose.error);
            },
            [](const py::tuple& state) {
                // The three items are poseOf's parameters in order, so a pickled vector of the
                // wrong length is refused as in the constructor.
                return poseOf(state[0], state[1], state[2].cast<double>());
            }));

    py::class_<arv::Detection>(module, "Detection", "One marker found in an image.")
        .def_readonly("id", &arv::Detection::id, "The marker's identifier, 0 to 1023.")
        .def_property_readonly("corners", &cornersArray,
                               R"(The outer corners of the black square (float64, 4x2, x and y
in the image's pixels, pixel centres at whole numbers), clockwise as seen in the image; in the
robust mode from the printed top-left corner. A copy.)")
        .def_property_readonly("center", &centerArray,
                               R"(The corners' mean (float64, 2); in the contour mode the integer
centre the viewer uses. A copy.)")
        .def_readonly("rotation", &arv::Detection::rotation,
                      "Quarter turns clockwise from upright of the printed marker (0 to 3).")
        .def_readonly("symmetric", &arv::Detection::symmetric,
                      "The code reads validly in more than one orientation, so which way up it is "
                      "(and for some codes which id) cannot be told from the image alone.")
        .def_readonly("erased", &arv::Detection::erased,
                      "Code cells that could not be read and were decoded as unknown.")
        .def_readonly("confidence", &arv::Detection::confidence,
                      "How clearly the code was read, from 0 (barely) to 1.")
        .def_readonly("pose", &arv::Detection::pose,
                      "The marker's Pose when the detector measures poses and the corners admit "
                      "one, else None.")
        .def("__repr__", &detectionText)
        .def(py::pickle(&detectionState, &detectionOf));
}
