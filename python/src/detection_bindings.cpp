/*
 * Wraps the library's detector as the Python class Detector. The constructor gathers its arguments
 * into arv::DetectorOptions, checking the mode's name and the marker's side, and hands them to a
 * ThreadedDetector. Each detect call first turns the numpy array into a cv::Mat while it holds the
 * GIL, then gives up the GIL, takes the detector's mutex and searches. start_input takes the same
 * two steps in the same order, so a reset never falls in the middle of an image. The properties
 * and the repr read the options back from the detector.
 */
#include <arviewer/detector.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "image_arrays.h"

namespace py = pybind11;

namespace {

// The one table for both directions: modeNamed looks up a name and nameOf a mode, so a mode added
// here is known to both. The error text in modeNamed lists the names separately and has to be kept
// in step.
const std::pair<const char*, arv::DetectionMode> kModes[] = {
    {"contour", arv::DetectionMode::Contour},
    {"robust", arv::DetectionMode::Robust},
};

arv::DetectionMode modeNamed(const std::string& name) {
    // name is a std::string, so == compares the characters and not the pointers. The match is
    // exact: "Robust" is refused.
    for (const auto& [modeName, mode] : kModes)
        if (name == modeName) return mode;
    throw py::value_error("mode must be \"contour\" or \"robust\", not \"" + name + "\"");
}

// The names are string literals, so the returned pointer stays valid for the whole run.
const char* nameOf(arv::DetectionMode mode) {
    for (const auto& [modeName, knownMode] : kModes)
        if (mode == knownMode) return modeName;
    // A mode outside the table still gets a text, so that repr and the mode property do not throw
    // over it.
    return "?";
}

// Checks and gathers the options. includeUnread and minConfidence keep their defaults here; the
// constructor's lambda sets them afterwards.
arv::DetectorOptions optionsOf(const std::string& mode, bool pose,
                               std::optional<arv::CameraModel> camera, double markerSide,
                               bool mirror, bool smooth) {
    // NaN <= 0 is false, so the comparison alone would let NaN through; isfinite stops it, and
    // infinity as well. 0 and -0.5 fail the second test.
    if (!std::isfinite(markerSide) || markerSide <= 0)
        throw py::value_error("marker_side must be a positive length, not " +
                              std::to_string(markerSide));
    arv::DetectorOptions options;
    options.mode = modeNamed(mode);
    options.pose = pose;
    options.camera = std::move(camera);
    options.markerSide = markerSide;
    options.mirror = mirror;
    options.smooth = smooth;
    return options;
}

// The library's detector for Python threads. Detection runs without the GIL, so that other
// threads go on meanwhile; one call at a time on each detector, since it carries each
// marker's poses from one image to the next.
class ThreadedDetector {
  public:
    explicit ThreadedDetector(arv::DetectorOptions options) : detector_(std::move(options)) {}

    std::vector<arv::Detection> detect(const py::object& image) {
        // Done while the GIL is still held, since it inspects and may copy a Python object. It is
        // declared before the release, so it is destroyed after the GIL is back, as dropping a
        // reference to the array needs; until then it keeps the pixels alive.
        const ImageArray pixels = imageFromArray(image, "image");
        py::gil_scoped_release released;
        // Taken only after the GIL is released. A thread that waited here with the GIL would block
        // the one detecting, which needs the GIL to finish, and both would hang. On return the
        // locals go in reverse order: the mutex is freed first and the GIL taken back after, so no
        // thread waits for the GIL while holding the mutex.
        std::lock_guard<std::mutex> oneAtATime(mutex_);
        // The result is plain C++ data, built without the GIL; pybind11 makes the Python list from
        // it after this function returns, with the GIL held again.
        return detector_.detect(pixels.image);
    }

    void startInput() {
        // The same order as in detect, for the same reason: this call may have to wait for a whole
        // detection on another thread.
        py::gil_scoped_release released;
        std::lock_guard<std::mutex> oneAtATime(mutex_);
        detector_.startInput();
    }

    // A reference into detector_, valid as long as this object. The property lambdas return by
    // value, so Python gets copies of what it refers to.
    const arv::DetectorOptions& options() const { return detector_.options(); }

  private:
    arv::Detector detector_;
    // Guards detector_ in detect and startInput. A mutex can be neither copied nor moved, and so
    // neither can this class.
    std::mutex mutex_;
};

std::string detectorText(const ThreadedDetector& detector) {
    const arv::DetectorOptions& options = detector.options();
    // Written like a constructor call, with Python's own repr for the floats and the camera: a
    // side of 1 prints as 1.0 where std::to_string would give 1.000000, and an empty camera prints
    // as None.
    return std::string("Detector(mode=\"") + nameOf(options.mode) +
           "\", pose=" + (options.pose ? "True" : "False") +
           ", camera=" + std::string(py::repr(py::cast(options.camera))) +
           ", marker_side=" + std::string(py::repr(py::float_(options.markerSide))) +
           ", mirror=" + (options.mirror ? "True" : "False") +
           ", smooth=" + (options.smooth ? "True" : "False") +
           ", include_unread=" + (options.includeUnread ? "True" : "False") +
           ", min_confidence=" + std::string(py::repr(py::float_(options.minConfidence))) + ")";
}

}  // namespace

void bindDetection(py::module_& module) {
    py::class_<ThreadedDetector>(module, "Detector", R"(Finds markers in images.

Detector(mode="contour", *, pose=False, camera=None, marker_side=1.0, mirror=False, smooth=False,
         include_unread=False, min_confidence=0.0)

mode "contour" is the viewer's default search (the image scaled to 640 pixels wide, integer
corners); "robust" also finds small, distant, steep, blurred and unevenly lit markers, with
sub-pixel corners. pose=True measures each marker's pose (and implies "robust") with camera
(a Camera; None guesses one from each image: focal length equal to its width, no distortion)
and marker_side, the black square's side in the unit the poses' translations are given in.
mirror flips each image left to right first, for a mirrored source. smooth filters each
marker's pose over the images of one input. include_unread also lists the contour mode's
squares whose code was not read (id -1, confidence 0); min_confidence leaves out the markers
read with a confidence below it.

The images given to one detector are one input (a video, a camera): it follows each marker
from one image to the next, to choose between the two tilts a small square fits, until
start_input(). Detection releases the GIL; calls on one detector from several threads run one
at a time.)")
        .def(py::init([](const std::string& mode, bool pose, std::optional<arv::CameraModel> camera,
                         double markerSide, bool mirror, bool smooth, bool includeUnread,
                         double minConfidence) {
                 // The mode and the marker's side are checked in this call, so a bad value raises
                 // before a detector is built.
                 arv::DetectorOptions options =
                     optionsOf(mode, pose, std::move(camera), markerSide, mirror, smooth);
                 options.includeUnread = includeUnread;
                 options.minConfidence = minConfidence;
                 // Built in place on the heap, since the class cannot be moved; pybind11 takes
                 // over the pointer.
                 return std::make_unique<ThreadedDetector>(std::move(options));
             }),
             py::arg("mode") = "contour", py::kw_only(), py::arg("pose") = false,
             py::arg("camera") = py::none(), py::arg("marker_side") = 1.0,
             py::arg("mirror") = false, py::arg("smooth") = false,
             py::arg("include_unread") = false, py::arg("min_confidence") = 0.0)
        .def("detect", &ThreadedDetector::detect, py::arg("image"),
             R"(The markers of image, a list of Detection in no particular order.

image is a uint8 numpy array: HxW (grey), HxWx3 (BGR, as cv2.imread gives) or HxWx4 (BGRA).
Its pixels are read in place when each row's pixels lie side by side (a C-contiguous array or
a crop of one), and copied first otherwise; other threads must not write into it meanwhile.
Raises TypeError for anything but a uint8 array and ValueError for another shape. An image
over 6.4 times as tall as wide has no markers.)")
        .def("start_input", &ThreadedDetector::startInput,
             "The next image comes from another input: the markers followed so far are forgotten.")
        .def_property_readonly(
            "mode", [](const ThreadedDetector& d) { return nameOf(d.options().mode); },
            "\"contour\" or \"robust\", as given (pose=True searches as \"robust\" either way).")
        .def_property_readonly(
            "pose", [](const ThreadedDetector& d) { return d.options().pose; },
            "Whether each marker's pose is measured.")
        .def_property_readonly(
            "camera", [](const ThreadedDetector& d) { return d.options().camera; },
            "The Camera poses are measured with, or None for a guess from each image.")
        .def_property_readonly(
            "marker_side", [](const ThreadedDetector& d) { return d.options().markerSide; },
            "The black square's side, in the unit of the poses' translations.")
        .def_property_readonly(
            "mirror", [](const ThreadedDetector& d) { return d.options().mirror; },
            "Whether each image is flipped left to right first.")
        .def_property_readonly(
            "smooth", [](const ThreadedDetector& d) { return d.options().smooth; },
            "Whether each marker's pose is filtered over the images of one input.")
        .def_property_readonly(
            "include_unread", [](const ThreadedDetector& d) { return d.options().includeUnread; },
            "Whether the contour mode's squares whose code was not read are listed too.")
        .def_property_readonly(
            "min_confidence", [](const ThreadedDetector& d) { return d.options().minConfidence; },
            "The confidence below which a marker read is left out.")
        .def("__repr__", &detectorText);
}
