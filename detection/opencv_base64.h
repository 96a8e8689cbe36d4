#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace arv::detail {

// A matrix's data as cv::FileStorage writes them in its base64 modes (FileStorage::BASE64): the
// base64 of a 24-byte header, the element type in OpenCV's notation ("d", "2f") padded with
// spaces, followed by the elements themselves, little-endian. Line breaks and JSON's "$base64$"
// prefix may stand in the text.
struct Base64Values {
    size_t count = 0;            // values the data hold
    std::vector<double> values;  // those values, unless there are more than asked for
};

// Decodes the data, keeping the values when there are no more than maxValues; throws
// std::runtime_error saying why when the text is no such data.
Base64Values decodeOpenCVBase64(const std::string& text, size_t maxValues);

}  // namespace arv::detail
