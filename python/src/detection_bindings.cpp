#include <arviewer/detector.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "image_arrays.h"

namespace py = pybind11;

namespace {

const std::pair<const char*, arv::DetectionMode> kModes[] = {
    {"contour", arv::DetectionMode::Contour},
    {"robust", arv::DetectionMode::Robust},
};

arv::DetectionMode modeNamed(const std::string& name) {
    for (const auto& [modeName, mode] : kModes)
        if (name == modeName) return mode;
    throw py::value_error("mode must be \"contour\" or \"robust\", not \"" + name + "\"");
}

const char* nameOf(arv::DetectionMode mode) {
    for (const auto& [modeName, knownMode] : kModes)
        if (mode == knownMode) return modeName;
    return "?";
}

arv::DetectorOptions optionsOf(const std::string& mode, bool pose,
                               std::optional<arv::CameraModel> camera, double markerSide,
                               bool mirror, bool smooth) {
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
        const ImageArray pixels = imageFromArray(image, "image");
        py::gil_scoped_release released;
        std::lock_guard<std::mutex> oneAtATime(mutex_);
        return detector_.detect(pixels.image);
    }

    void startInput() {
        py::gil_scoped_release released;
        std::lock_guard<std::mutex> oneAtATime(mutex_);
        detector_.startInput();
    }

    const arv::DetectorOptions& options() const { return detector_.options(); }

  private:
    arv::Detector detector_;
    std::mutex mutex_;
};

template <typename T>
py::array_t<T> arrayOf(const T* values, std::vector<py::ssize_t> shape) {
    py::array_t<T> array(std::move(shape));
    std::copy(values, values + array.size(), array.mutable_data());
    return array;
}

py::array_t<double> vectorArray(const cv::Vec3d& vector) { return arrayOf(vector.val, {3}); }

cv::Vec3d vectorOf(const py::handle& values, const char* name) {
    const auto array =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(values);
    if (!array || array.size() != 3)
        throw py::value_error(std::string(name) + " must be 3 numbers");
    return {array.data()[0], array.data()[1], array.data()[2]};
}

arv::MarkerPose poseOf(const py::handle& rvec, const py::handle& tvec, double error) {
    arv::MarkerPose pose;
    pose.rvec = vectorOf(rvec, "rvec");
    pose.tvec = vectorOf(tvec, "tvec");
    pose.error = error;
    return pose;
}

std::string poseText(const arv::MarkerPose& pose) {
    char text[200];
    std::snprintf(text, sizeof text, "Pose(rvec=(%g, %g, %g), tvec=(%g, %g, %g), error=%g)",
                  pose.rvec[0], pose.rvec[1], pose.rvec[2], pose.tvec[0], pose.tvec[1],
                  pose.tvec[2], pose.error);
    return text;
}

py::array_t<float> cornersArray(const arv::Detection& detection) {
    return arrayOf(&detection.corners[0].x, {4, 2});
}

py::array_t<float> centerArray(const arv::Detection& detection) {
    return arrayOf(&detection.center.x, {2});
}

std::string detectionText(const arv::Detection& detection) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Detection(id=%d, center=(%g, %g), rotation=%d, symmetric=%s, erased=%d, "
                  "confidence=%g",
                  detection.id, detection.center.x, detection.center.y, detection.rotation,
                  detection.symmetric ? "True" : "False", detection.erased, detection.confidence);
    return text + (detection.pose ? ", pose=" + poseText(*detection.pose) : "") + ")";
}

py::tuple detectionState(const arv::Detection& detection) {
    return py::make_tuple(detection.id, cornersArray(detection), centerArray(detection),
                          detection.rotation, detection.symmetric, detection.erased,
                          detection.confidence, detection.pose);
}

// The center is kept as it was rather than worked out again: in the contour mode it is the
// integer centre made from the corners, not their mean.
arv::Detection detectionOf(const py::tuple& state) {
    if (state.size() != 8) throw py::value_error("not the state of a Detection");
    arv::Detection detection;
    detection.id = state[0].cast<int>();
    const auto corners = state[1].cast<py::array_t<float, py::array::c_style>>();
    const auto center = state[2].cast<py::array_t<float, py::array::c_style>>();
    if (corners.size() != 8 || center.size() != 2)
        throw py::value_error("not the state of a Detection");
    std::copy(corners.data(), corners.data() + 8, &detection.corners[0].x);
    detection.center = {center.data()[0], center.data()[1]};
    detection.rotation = state[3].cast<int>();
    detection.symmetric = state[4].cast<bool>();
    detection.erased = state[5].cast<int>();
    detection.confidence = state[6].cast<double>();
    detection.pose = state[7].cast<std::optional<arv::MarkerPose>>();
    return detection;
}

std::string detectorText(const ThreadedDetector& detector) {
    const arv::DetectorOptions& options = detector.options();
    return std::string("Detector(mode=\"") + nameOf(options.mode) +
           "\", pose=" + (options.pose ? "True" : "False") +
           ", camera=" + std::string(py::repr(py::cast(options.camera))) +
           ", marker_side=" + std::string(py::repr(py::float_(options.markerSide))) +
           ", mirror=" + (options.mirror ? "True" : "False") +
           ", smooth=" + (options.smooth ? "True" : "False") + ")";
}

void bindPose(py::module_& module) {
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
                return poseOf(state[0], state[1], state[2].cast<double>());
            }));
}

void bindDetectionRecord(py::module_& module) {
    py::class_<arv::Detection>(module, "Detection", "One marker found in an image.")
        .def_readonly("id", &arv::Detection::id, "The marker's identifier, 0 to 1023.")
        .def_property_readonly("corners", &cornersArray,
                               R"(The outer corners of the black square (float32, 4x2, x and y
in the image's pixels, pixel centres at whole numbers), clockwise as seen in the image; in the
robust mode from the printed top-left corner. A copy.)")
        .def_property_readonly("center", &centerArray,
                               R"(The corners' mean (float32, 2); in the contour mode the integer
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

void bindDetector(py::module_& module) {
    py::class_<ThreadedDetector>(module, "Detector", R"(Finds markers in images.

Detector(mode="contour", *, pose=False, camera=None, marker_side=1.0, mirror=False, smooth=False)

mode "contour" is the viewer's default search (the image scaled to 640 pixels wide, integer
corners); "robust" also finds small, distant, steep, blurred and unevenly lit markers, with
sub-pixel corners. pose=True measures each marker's pose (and implies "robust") with camera
(a Camera; None guesses one from each image: focal length equal to its width, no distortion)
and marker_side, the black square's side in the unit the poses' translations are given in.
mirror flips each image left to right first, for a mirrored source. smooth filters each
marker's pose over the images of one input.

The images given to one detector are one input (a video, a camera): it follows each marker
from one image to the next, to choose between the two tilts a small square fits, until
start_input(). Detection releases the GIL; calls on one detector from several threads run one
at a time.)")
        .def(py::init([](const std::string& mode, bool pose, std::optional<arv::CameraModel> camera,
                         double markerSide, bool mirror, bool smooth) {
                 return std::make_unique<ThreadedDetector>(
                     optionsOf(mode, pose, std::move(camera), markerSide, mirror, smooth));
             }),
             py::arg("mode") = "contour", py::kw_only(), py::arg("pose") = false,
             py::arg("camera") = py::none(), py::arg("marker_side") = 1.0,
             py::arg("mirror") = false, py::arg("smooth") = false)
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
        .def("__repr__", &detectorText);
}

}  // namespace

void bindDetection(py::module_& module) {
    bindPose(module);
    bindDetectionRecord(module);
    bindDetector(module);
}
