/*
 * Tracks the open maps and lists on a stack, each with the entry name last read in it, and tells
 * from depth and names what the next event means. Image sizes and the two matrices go to fields_;
 * other values only pass the count. A key has to come before the value it names, and each end
 * closes the innermost level, so events must arrive in document order.
 */
#include "camera_file_collector.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "opencv_base64.h"

namespace arv::detail {

namespace {

const char kNoFields[] = "holds no named fields such as camera_matrix";
const char kWidth[] = "image_width", kHeight[] = "image_height";
// What separates the numbers of XML's lists.
const char kSpaces[] = " \t\r\n";
const char kCameraMatrix[] = "camera_matrix", kDistortion[] = "distortion_coefficients";

[[noreturn]] void refuse(const std::string& why) { throw std::runtime_error(why); }

// The whole text must be used up: "12px" fails, as does "640.0" read as an integer, and so does
// leading whitespace.
template <typename Number>
bool parsed(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

long long wholeNumber(const FieldScalar& scalar, const std::string& what) {
    long long value = 0;
    if (scalar.text || !parsed(scalar.value, value)) refuse(what + " is not a whole number");
    return value;
}

}  // namespace

// Maps and lists count as well as scalars, wherever they stand, but names do not.
void CameraFieldsCollector::count() {
    if (++nodes_ > kMaxCameraFileValues)
        refuse("too large: more than " + std::to_string(kMaxCameraFileValues) + " values");
}

// Where the next value would stand, judged before any level is pushed for it. Inside the list of
// camera_matrix's data the stack holds the root map (key camera_matrix), the matrix map (key data)
// and the list, so depth 3 gives MatrixValue. The same names deeper down, or under another field,
// give Other.
CameraFieldsCollector::Place CameraFieldsCollector::place() const {
    if (levels_.empty()) return Place::Root;
    const std::string& entry = levels_.back().key;
    const bool matrix = matrixName() == kCameraMatrix || matrixName() == kDistortion;
    switch (levels_.size()) {
        case 1:
            if (entry == kWidth || entry == kHeight) return Place::ImageSize;
            return matrix ? Place::Matrix : Place::Other;
        case 2:
            if (!matrix) return Place::Other;
            if (entry == "rows" || entry == "cols") return Place::MatrixSize;
            return entry == "data" ? Place::MatrixData : Place::Other;
        case 3:
            return matrix && levels_[1].key == "data" ? Place::MatrixValue : Place::Other;
        default:
            return Place::Other;
    }
}

// Valid only where place() has found one of the two matrix names: any other name would land in
// distortion.
StoredMatrix& CameraFieldsCollector::matrix() {
    std::optional<StoredMatrix>& slot =
        matrixName() == kCameraMatrix ? fields_.cameraMatrix : fields_.distortion;
    if (!slot) slot.emplace();
    return *slot;
}

// The count runs on past kMaxStoredValues while the data stop growing, so count can exceed
// data.size() and still tell how many values the file held.
void CameraFieldsCollector::addValue(double value) {
    StoredMatrix& stored = matrix();
    ++stored.count;
    if (stored.data.size() < kMaxStoredValues) stored.data.push_back(value);
}

void CameraFieldsCollector::addNumbers(const std::string& text) {
    for (size_t start = text.find_first_not_of(kSpaces); start != std::string::npos;) {
        // find_first_of gives npos for the last number, which min turns into the end of the text.
        const size_t end = std::min(text.find_first_of(kSpaces, start), text.size());
        double value = 0;
        if (!parsed(text.substr(start, end - start), value))
            refuse(matrixName() + " data are not numbers");
        addValue(value);
        start = text.find_first_not_of(kSpaces, end);
    }
}

void CameraFieldsCollector::addBase64Values(const std::string& text) {
    const Base64Values decoded = decodeOpenCVBase64(text, kMaxStoredValues);
    // Fewer values than the count means the decoder did not hand over all of them; only the count
    // is then added, with none of the values.
    if (decoded.values.size() < decoded.count) {
        matrix().count += static_cast<long long>(decoded.count);
        return;
    }
    for (const double value : decoded.values) addValue(value);
}

// Checks the new level against the place it would take, then pushes it. The refusing cases need no
// break because refuse never returns.
void CameraFieldsCollector::open(bool map) {
    count();
    if (levels_.size() >= kMaxCameraFileDepth)
        refuse("nested deeper than " + std::to_string(kMaxCameraFileDepth) + " levels");
    switch (place()) {
        case Place::Root:
            if (!map) refuse(kNoFields);
            break;
        case Place::ImageSize:
            refuse(levels_.back().key + " is not a whole number");
        case Place::Matrix:
            if (!map) refuse(matrixName() + " is not a matrix (rows, cols and data)");
            // A matrix named twice starts afresh, so values of the first do not mix with those of
            // the second.
            matrix() = StoredMatrix{};
            break;
        case Place::MatrixSize:
            refuse(matrixName() + " " + levels_.back().key + " is not a whole number");
        case Place::MatrixData:
            // A list is let through here; its items then arrive one level deeper as MatrixValue.
            if (map) refuse(matrixName() + " data are not a list of numbers");
            break;
        case Place::MatrixValue:
            refuse(matrixName() + " data are not numbers");
        case Place::Other:
            break;
    }
    levels_.push_back({map, {}});
}

void CameraFieldsCollector::end() {
    if (levels_.empty()) refuse("a list or map closed that was not open");
    levels_.pop_back();
}

// The name stays until the next key replaces it, so it still stands while nested levels open and
// close beneath it.
void CameraFieldsCollector::key(std::string name) {
    if (levels_.empty() || !levels_.back().map) refuse("a name outside a map");
    levels_.back().key = std::move(name);
}

void CameraFieldsCollector::scalar(const FieldScalar& value) {
    count();
    switch (place()) {
        case Place::Root:
            refuse(kNoFields);
        case Place::ImageSize:
            (levels_.back().key == kWidth ? fields_.imageWidth : fields_.imageHeight) =
                wholeNumber(value, levels_.back().key);
            break;
        case Place::Matrix:
            refuse(matrixName() + " is not a matrix (rows, cols and data)");
        case Place::MatrixSize: {
            const std::string& side = levels_.back().key;
            (side == "rows" ? matrix().rows : matrix().cols) =
                wholeNumber(value, matrixName() + " " + side);
            break;
        }
        // Data given as one scalar instead of a list: text is decoded as base64, while a bare
        // scalar may hold many numbers, "1 0 0" adding three.
        case Place::MatrixData:
            if (value.text) {
                addBase64Values(value.value);
            } else {
                addNumbers(value.value);
            }
            break;
        case Place::MatrixValue: {
            double number = 0;
            if (value.text || !parsed(value.value, number))
                refuse(matrixName() + " data are not numbers");
            addValue(number);
            break;
        }
        case Place::Other:
            break;
    }
}

}  // namespace arv::detail
