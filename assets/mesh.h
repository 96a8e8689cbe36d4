#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "vector3.h"

// One indexed triangle mesh held in GPU buffers; the vertex streams feed attribute locations
// 0 (position), 1 (normal), 2 (texture coordinate) and 3 (tangent). A vertex array object
// records that layout once, so a draw binds one object instead of re-specifying five buffers.
class Mesh {
  public:
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector3> tangents;
    std::vector<float> texCoords;   // u, v per vertex
    std::vector<uint16_t> indices;  // three per triangle

    GLuint positionBuffer = 0, normalBuffer = 0, texCoordBuffer = 0, tangentBuffer = 0,
           indexBuffer = 0;
    GLuint vertexArray = 0;
    GLuint chosenIndexBuffer = 0;  // holds the triangles of the last draw(triangles)
    // Set by build: the triangles bound solids wound counter-clockwise seen from outside, so
    // that a viewer outside them sees no back face, and then the triangle across each edge
    // (see neighboursInSolid).
    bool solid = false;
    std::vector<uint32_t> neighbours;
    Vector3 lowCorner, highCorner;  // the box around the positions, set by build

    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();

    // Copies n vertices and f triangles, derives normals (when none are given) and tangents,
    // finds whether they bound a solid and their box, and uploads the five buffers and their
    // layout. normals and texCoords may be null.
    void build(const float* positions, const uint16_t* indices, uint32_t n, uint32_t f,
               const float* normals, const float* texCoords);
    // Draws every triangle with whatever program is current.
    void draw();
    // Draws the given triangles (three indices each into this mesh's vertices) instead.
    void draw(const std::vector<uint16_t>& triangles);
    // Deletes the buffers and the layout and empties the lists.
    void release();

    void setMaterialIndex(int index) { materialIndex = index; }
    int getMaterialIndex() const { return materialIndex; }

  private:
    // Records the buffers' attribute pointers and element buffer in vertexArray.
    void recordLayout();

    int materialIndex = -1;
};
