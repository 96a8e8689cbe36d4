/*
 * Carries images between numpy and OpenCV. Incoming arrays are checked for type, then shape, then
 * memory layout, and copied only when cv::Mat cannot describe the layout; outgoing grey images are
 * always copied.
 */
#include "image_arrays.h"

#include <pybind11/pybind11.h>

#include <climits>

namespace py = pybind11;

namespace {

// Writes a shape as Python does, with the comma of a one-item tuple: (5,) but (480, 640).
std::string shapeText(const py::array& array) {
    std::string text = "(";
    for (py::ssize_t axis = 0; axis < array.ndim(); ++axis)
        text += (axis ? ", " : "") + std::to_string(array.shape(axis));
    return text + (array.ndim() == 1 ? ",)" : ")");
}

int channelsOf(const py::array& array, const std::string& what) {
    const bool image =
        array.ndim() == 2 ||
        (array.ndim() == 3 && (array.shape(2) == 1 || array.shape(2) == 3 || array.shape(2) == 4));
    if (!image)
        throw py::value_error(what + " must be HxW (grey), HxWx3 (BGR) or HxWx4 (BGRA), not " +
                              shapeText(array));
    // Checked before imageFromArray narrows both sizes to int.
    if (array.shape(0) > INT_MAX || array.shape(1) > INT_MAX)
        throw py::value_error(what + " is too large for OpenCV: " + shapeText(array));
    return array.ndim() == 2 ? 1 : static_cast<int>(array.shape(2));
}

// cv::Mat takes any row step but needs each row's pixels side by side.
bool rowsPacked(const py::array& array, int channels) {
    // A 480x640 BGR array has strides (1920, 3, 1) and passes; a crop 100 pixels wide keeps the
    // 1920, which is at least 300. Every second column (stride 6), reversed channels (-1) and an
    // upside-down view (-1920) fail.
    const bool pixelsPacked = array.ndim() == 2
                                  ? array.strides(1) == 1
                                  : array.strides(2) == 1 && array.strides(1) == channels;
    return pixelsPacked && array.strides(0) >= array.shape(1) * channels;
}

}  // namespace

ImageArray imageFromArray(const py::handle& object, const std::string& what) {
    if (!py::isinstance<py::array>(object))
        throw py::type_error(what + " must be a numpy array, not " +
                             std::string(py::str(py::type::handle_of(object).attr("__name__"))));
    py::array array = py::reinterpret_borrow<py::array>(object);
    if (!array.dtype().is(py::dtype::of<uint8_t>()))
        throw py::type_error(what + " must be uint8, not " + std::string(py::str(array.dtype())));
    const int channels = channelsOf(array, what);
    if (!rowsPacked(array, channels)) array = py::array::ensure(array, py::array::c_style);
    const int rows = static_cast<int>(array.shape(0)), cols = static_cast<int>(array.shape(1));
    // The detector only reads the pixels: a read-only array is as good as any.
    void* pixels = const_cast<void*>(array.data());
    // The array travels with the Mat, which does not own its pixels.
    return {array,
            cv::Mat(rows, cols, CV_8UC(channels), pixels, static_cast<size_t>(array.strides(0)))};
}

py::array_t<uint8_t> arrayFromGreyImage(const cv::Mat& image) {
    CV_Assert(image.type() == CV_8UC1);
    // A new array's rows are packed, as the Mat laid over it assumes; copyTo handles any padding
    // in the source.
    py::array_t<uint8_t> array({image.rows, image.cols});
    cv::Mat over(image.rows, image.cols, CV_8UC1, array.mutable_data());
    image.copyTo(over);
    return array;
}
