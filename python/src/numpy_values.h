#pragma once

#include <pybind11/numpy.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// Numbers between the library's values and numpy arrays, which are copies either way: the
// arrays a caller gets can be changed without changing what they came from.

// A new array of shape holding values, as many as the shape has room for.
template <typename T>
pybind11::array_t<T> arrayOf(const T* values, std::vector<pybind11::ssize_t> shape) {
    pybind11::array_t<T> array(std::move(shape));
    std::copy(values, values + array.size(), array.mutable_data());
    return array;
}

// values (a numpy array, a list, anything numpy reads as numbers) as packed doubles; a
// TypeError naming it when they are not numbers.
inline pybind11::array_t<double, pybind11::array::c_style> doublesOf(const pybind11::handle& values,
                                                                     const std::string& name) {
    auto array =
        pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast>::ensure(
            values);
    if (!array) throw pybind11::type_error(name + " must be numbers");
    return array;
}
