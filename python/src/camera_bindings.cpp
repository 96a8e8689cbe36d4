/*
 * Turns Python values into a checked arv::CameraModel and back, and reads and writes camera files.
 * Values coming in from the constructor or from a pickle pass through storedMatrix into a camera
 * file's fields and then through cameraFromFields, so both are judged by the same rules. Values
 * going out are copied into new numpy arrays, so a caller cannot alter the camera through them.
 * File failures come from the library as text and leave as CameraFileError, while refused values
 * leave as ValueError.
 */
#include <arviewer/detector.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "bindings.h"
#include "camera_from_fields.h"
#include "numpy_values.h"

namespace py = pybind11;

namespace {

// A type of its own lets register_exception give it its own Python class; a plain
// std::runtime_error would reach Python as RuntimeError.
struct CameraFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using ImageSize = std::pair<long long, long long>;

// Values given for a matrix of a camera file, in the shape they were given in (a line of
// values as one row), for the camera file's own checks to judge.
arv::detail::StoredMatrix storedMatrix(const py::handle& values, const std::string& name) {
    // The conversion packs the values row by row, so even a transposed or strided array can be
    // copied below as one run.
    const auto array = doublesOf(values, name);
    // A single number has 0 dimensions and is refused here too.
    if (array.ndim() < 1 || array.ndim() > 2)
        throw py::value_error(name + " must be a matrix or a line of values, not " +
                              std::to_string(array.ndim()) + "-dimensional");
    arv::detail::StoredMatrix matrix;
    // A 3x3 array gives rows 3, cols 3; a list of 5 coefficients gives rows 1, cols 5.
    matrix.rows = array.ndim() == 2 ? array.shape(0) : 1;
    matrix.cols = array.ndim() == 2 ? array.shape(1) : array.shape(0);
    // count is the full number of values although data stops at kMaxStoredValues, so it can exceed
    // data.size(): a huge array costs a bounded copy and its true size is still reported.
    matrix.count = array.size();
    const size_t kept = std::min(static_cast<size_t>(array.size()), arv::detail::kMaxStoredValues);
    matrix.data.assign(array.data(), array.data() + kept);
    return matrix;
}

// A camera from Python values, held to the rules a camera file's are.
arv::CameraModel cameraOf(const py::handle& cameraMatrix, const py::handle& distortion,
                          ImageSize imageSize) {
    arv::detail::CameraFileFields fields;
    // Both conversions stay outside the try: pybind11's type_error is itself a std::runtime_error,
    // so inside it a TypeError for non-numbers would turn into a ValueError.
    fields.cameraMatrix = storedMatrix(cameraMatrix, "camera_matrix");
    fields.distortion = storedMatrix(distortion, "distortion_coefficients");
    // The size arrives as long long, so a number beyond int still converts from Python; judging it
    // is left to cameraFromFields.
    fields.imageWidth = imageSize.first;
    fields.imageHeight = imageSize.second;
    try {
        return arv::detail::cameraFromFields(fields);
    } catch (const std::runtime_error& refusal) {
        throw py::value_error(refusal.what());
    }
}

py::array_t<double> cameraMatrixArray(const arv::CameraModel& camera) {
    // cv::Matx stores its values row by row, as the new array does, so element [0, 2] in Python is
    // K(0, 2).
    return arrayOf(camera.cameraMatrix.val, {3, 3});
}

py::array_t<double> distortionArray(const arv::CameraModel& camera) {
    // Flattens a row or a column of coefficients to one row, so that cols is their number: 5x1
    // becomes 1x5 and the array's shape (5,). The values are then read as doubles, so distortion
    // must hold doubles.
    const cv::Mat values = camera.distortion.reshape(1, 1);
    return arrayOf(values.ptr<double>(), {values.cols});
}

ImageSize imageSizeOf(const arv::CameraModel& camera) {
    return {camera.imageSize.width, camera.imageSize.height};
}

std::string cameraText(const arv::CameraModel& camera) {
    const cv::Matx33d& K = camera.cameraMatrix;
    char text[160];
    // %g keeps six significant digits, so this text is for reading; pickling keeps the exact
    // values. The temporary string behind c_str() lives until snprintf returns.
    std::snprintf(text, sizeof text,
                  "Camera(image_size=(%d, %d), fx=%g, fy=%g, cx=%g, cy=%g, distortion=%s)",
                  camera.imageSize.width, camera.imageSize.height, K(0, 0), K(1, 1), K(0, 2),
                  K(1, 2), std::string(py::repr(distortionArray(camera).attr("tolist")())).c_str());
    return text;
}

arv::CameraModel readCamera(const std::filesystem::path& path) {
    arv::CameraModel camera;
    std::string problem;
    // The camera is handed out only after a successful read, so a partly filled one never reaches
    // Python.
    if (!arv::readCameraFile(path.string(), camera, problem)) throw CameraFileError(problem);
    return camera;
}

void writeCamera(const std::filesystem::path& path, const arv::CameraModel& camera,
                 double rmsError) {
    std::string problem;
    // The path is added to the message here, whereas readCamera passes the library's text on
    // unchanged.
    if (!arv::writeCameraFile(path.string(), camera, rmsError, &problem))
        throw CameraFileError("cannot write camera file " + path.string() + ": " + problem);
}

}  // namespace

void bindCamera(py::module_& module) {
    py::register_exception<CameraFileError>(module, "CameraFileError");
    // Set separately because register_exception takes no docstring.
    module.attr("CameraFileError").attr("__doc__") =
        "A camera file could not be read or written; the message says why.";

    py::class_<arv::CameraModel>(module, "Camera", R"(A camera's intrinsics for images of one size.

Camera(camera_matrix, distortion, image_size) checks the values as a camera file's are:
camera_matrix is a 3x3 pinhole matrix (positive focal lengths, pixel centres at whole
numbers, last row 0 0 1), distortion 4, 5, 8, 12 or 14 coefficients of OpenCV's lens model
and image_size (width, height) in pixels; a ValueError says what is wrong. A camera is used for
images of any size with the same aspect ratio, scaled to each. It does not change once made.)")
        .def(py::init(&cameraOf), py::arg("camera_matrix"), py::arg("distortion"),
             py::arg("image_size"))
        .def_property_readonly("camera_matrix", &cameraMatrixArray,
                               "The 3x3 pinhole matrix (float64), a copy.")
        .def_property_readonly("distortion", &distortionArray,
                               "The lens distortion coefficients (float64), a copy.")
        .def_property_readonly("image_size", &imageSizeOf,
                               "(width, height) of the images the camera matrix is for.")
        .def("__repr__", &cameraText)
        .def(py::pickle(
            [](const arv::CameraModel& camera) {
                // The order is that of cameraOf's parameters, which the unpickling function below
                // relies on.
                return py::make_tuple(cameraMatrixArray(camera), distortionArray(camera),
                                      imageSizeOf(camera));
            },
            [](const py::tuple& state) {
                // Rebuilding through cameraOf checks the pickled values again, just as the
                // constructor does.
                return cameraOf(state[0], state[1], state[2].cast<ImageSize>());
            }));

    module.def("read_camera_file", &readCamera, py::arg("path"),
               R"(The camera of a camera file (YAML, XML or JSON, as OpenCV's calibration
sample and arcalibrate write them, gzip-compressed or not).

Raises CameraFileError with the reason when the file cannot be read or holds no camera.)");
    module.def("write_camera_file", &writeCamera, py::arg("path"), py::arg("camera"),
               py::arg("rms_error"),
               R"(Writes camera to path with its calibration's RMS reprojection error (pixels),
as YAML, XML or JSON by the path's ending (.gz compresses it). The file ends up holding all
of it or stays as it was.

Raises CameraFileError with the reason when it cannot be written.)");
}
