#include "vector3.h"

#include <cmath>

float Vector3::length() const { return std::sqrt(x * x + y * y + z * z); }

void Vector3::normalize() {
    const float l = length();
    // An unused vertex, a tangent no triangle gave or a degenerate edge has nothing to scale.
    if (l == 0.0f) return;
    x /= l;
    y /= l;
    z /= l;
}

Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
