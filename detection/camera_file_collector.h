#pragma once

#include <string>
#include <vector>

#include "camera_file_fields.h"

namespace arv::detail {

// A scalar as a parser gives it: a bare word or number (in XML, an element's whole text), or text
// (a quoted string, or data marked binary), which is never read as a number.
struct FieldScalar {
    std::string value;
    bool text = false;
};

// Gathers a camera file's fields from the events of a parse, the same for every format: maps of
// named entries, lists and scalars, in the order they stand. What a camera needs is kept; the
// rest (per-view data, any other field) is only counted, so that what a file holds costs no
// memory. Throws std::runtime_error saying why for a file beyond the bounds or whose fields are
// not of their kind (a matrix that is not a map, a size that is not a whole number).
class CameraFieldsCollector {
  public:
    void startMap() { open(true); }
    void startList() { open(false); }
    void end();
    // The name of the map entry that follows.
    void key(std::string name);
    void scalar(const FieldScalar& value);

    CameraFileFields fields() const { return fields_; }

  private:
    enum class Place { Root, ImageSize, Matrix, MatrixSize, MatrixData, MatrixValue, Other };
    struct Level {
        bool map;
        std::string key;  // the entry being read, in a map
    };

    void open(bool map);
    void count();
    Place place() const;
    const std::string& matrixName() const { return levels_[0].key; }
    StoredMatrix& matrix();
    void addValue(double value);
    // The numbers of a text, between whitespace.
    void addNumbers(const std::string& text);
    void addBase64Values(const std::string& text);

    std::vector<Level> levels_;
    long long nodes_ = 0;
    CameraFileFields fields_;
};

}  // namespace arv::detail
