#pragma once

#include <pybind11/numpy.h>

#include <opencv2/core.hpp>
#include <string>

// A numpy image as OpenCV sees it: uint8, height by width, with 1, 3 (BGR) or 4 (BGRA)
// channels in a third axis or none for grey.
struct ImageArray {
    pybind11::array array;  // the caller's array, or a copy of it with packed rows
    cv::Mat image;          // over array's pixels, valid while array lives
};

// The pixels of object, read in place when each row's pixels lie packed (a C-contiguous array or
// a crop of one) and copied into such an array otherwise. what names the argument in the
// TypeError (not a uint8 numpy array) or ValueError (no image's shape) raised for anything else.
ImageArray imageFromArray(const pybind11::handle& object, const std::string& what);

// A copy of a grey (CV_8UC1) image as a height by width numpy array.
pybind11::array_t<uint8_t> arrayFromGreyImage(const cv::Mat& image);
