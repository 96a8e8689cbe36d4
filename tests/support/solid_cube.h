#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

// A cube from -1 to 1 on each axis whose triangles wind counter-clockwise seen from outside:
// each face a grid of divisions by divisions squares, two triangles each, with its own copies
// of the vertices on its edges, as a model exported with a seam along every edge holds them.
// The faces come in the order -z, +z, -x, +x, -y, +y.
struct SolidCube {
    int divisions;
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<uint16_t> indices;

    explicit SolidCube(int divisions = 1) : divisions(divisions) {
        // Each face's corner and the two sides from it, the second turning counter-clockwise
        // from the first seen from outside.
        const float faces[6][3][3] = {
            {{-1, -1, -1}, {0, 2, 0}, {2, 0, 0}}, {{-1, -1, 1}, {2, 0, 0}, {0, 2, 0}},
            {{-1, -1, -1}, {0, 0, 2}, {0, 2, 0}}, {{1, -1, -1}, {0, 2, 0}, {0, 0, 2}},
            {{-1, -1, -1}, {2, 0, 0}, {0, 0, 2}}, {{-1, 1, -1}, {0, 0, 2}, {2, 0, 0}}};
        const int side = divisions + 1;
        for (const auto& f : faces) {
            const uint16_t first = static_cast<uint16_t>(positions.size() / 3);
            for (int j = 0; j < side; ++j)
                for (int i = 0; i < side; ++i)
                    for (int axis = 0; axis < 3; ++axis)
                        positions.push_back(f[0][axis] + f[1][axis] * i / divisions +
                                            f[2][axis] * j / divisions);
            const auto at = [&](int i, int j) {
                return static_cast<uint16_t>(first + j * side + i);
            };
            for (int j = 0; j < divisions; ++j)
                for (int i = 0; i < divisions; ++i)
                    indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1),
                                                   at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }

    int trianglesPerFace() const { return 2 * divisions * divisions; }

    // The triangles of the given faces (0 to 5, in the order above) left out.
    SolidCube without(std::initializer_list<int> dropped) const {
        SolidCube open = *this;
        open.indices.clear();
        for (size_t t = 0; t < indices.size(); t += 3) {
            const int face = static_cast<int>(t / 3) / trianglesPerFace();
            if (std::find(dropped.begin(), dropped.end(), face) == dropped.end())
                open.indices.insert(open.indices.end(), indices.begin() + t,
                                    indices.begin() + t + 3);
        }
        return open;
    }
};
