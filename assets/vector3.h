#pragma once

// Three floats and nothing else, so that a list of them uploads as a packed float array.
class Vector3 {
  public:
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vector3() = default;
    Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    Vector3 operator+(const Vector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Vector3 operator-(const Vector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3& operator+=(const Vector3& b) { return *this = *this + b; }

    float length() const;
    // Scales to unit length; a zero vector stays zero rather than turning into NaN.
    void normalize();
};

Vector3 cross(const Vector3& a, const Vector3& b);

static_assert(sizeof(Vector3) == 12, "Vector3 must pack as three floats");
