#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

// A cube from -1 to 1 on each axis whose twelve triangles wind counter-clockwise seen from
// outside: the smallest solid. Corner k has x, y and z negative or positive by its bits 1, 2
// and 4; the faces come in the order -z, +z, -x, +x, -y, +y, two triangles each.
struct SolidCube {
    std::vector<float> positions;  // x, y, z per corner
    std::vector<uint16_t> indices;

    SolidCube() {
        for (int k = 0; k < 8; ++k)
            positions.insert(positions.end(),
                             {k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f});
        const uint16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2},
                                      {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
        for (const auto& f : faces)
            indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    }

    // The triangles of the given faces (0 to 5, in the order above) left out.
    SolidCube without(std::initializer_list<int> dropped) const {
        SolidCube open;
        open.indices.clear();
        for (size_t t = 0; t < indices.size(); t += 3)
            if (std::find(dropped.begin(), dropped.end(), static_cast<int>(t / 6)) == dropped.end())
                open.indices.insert(open.indices.end(), indices.begin() + t,
                                    indices.begin() + t + 3);
        return open;
    }
};
