/*
 * Turns raw vertex and triangle arrays into a mesh kept twice: as lists in memory and as GL
 * buffers with one vertex array. build fills the lists first, since tangents, missing normals, the
 * solid test and the box are derived from them, then uploads them and records the layout. Both
 * draws rely on that layout and do nothing while vertexArray is 0. Building, drawing and releasing
 * a built mesh need its GL context current.
 */
#include "mesh.h"

#include <algorithm>

#include "mesh_closure.h"

namespace {

void appendVectors(std::vector<Vector3>& list, const float* data, uint32_t n) {
    list.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        list.emplace_back(data[3 * i], data[3 * i + 1], data[3 * i + 2]);
}

template <typename T>
void upload(GLuint& buffer, GLenum target, const std::vector<T>& list) {
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, list.size() * sizeof(T), list.data(), GL_STATIC_DRAW);
}

void bindAttribute(GLuint location, GLuint buffer, GLint components) {
    glEnableVertexAttribArray(location);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // The attribute remembers the buffer bound at this call, so the bind must come first. The
    // stride assumes tightly packed floats: 12 bytes for three components, 8 for two.
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, components * sizeof(float),
                          nullptr);
}

// The smallest box holding every point; for no points, both corners stay at the origin.
void boxAround(const std::vector<Vector3>& points, Vector3& low, Vector3& high) {
    // Starting from a point of the mesh, not the origin, keeps the box tight around a mesh that
    // lies away from the origin.
    low = high = points.empty() ? Vector3() : points.front();
    for (const Vector3& p : points) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
}

}  // namespace

Mesh::~Mesh() { release(); }

void Mesh::build(const float* positionData, const uint16_t* indexData, uint32_t n, uint32_t f,
                 const float* normalData, const float* texCoordData) {
    // Empties the lists first, because the appends below would otherwise add to the previous mesh.
    release();
    appendVectors(positions, positionData, n);
    if (normalData)
        appendVectors(normals, normalData, n);
    else
        normals.assign(n, Vector3());
    tangents.assign(n, Vector3());
    if (texCoordData)
        texCoords.assign(texCoordData, texCoordData + 2 * n);
    else
        texCoords.assign(2 * n, 0.0f);

    indices.reserve(3 * f);
    for (uint32_t t = 0; t < f; ++t) {
        // Each index must be below n, as it subscripts the lists directly.
        const uint16_t idx1 = indexData[3 * t], idx2 = indexData[3 * t + 1],
                       idx3 = indexData[3 * t + 2];
        indices.insert(indices.end(), {idx1, idx2, idx3});
        Vector3 e1 = positions[idx2] - positions[idx1];
        Vector3 e2 = positions[idx3] - positions[idx1];

        const float du1 = texCoords[2 * idx2] - texCoords[2 * idx1];
        const float dv1 = texCoords[2 * idx2 + 1] - texCoords[2 * idx1 + 1];
        const float du2 = texCoords[2 * idx3] - texCoords[2 * idx1];
        const float dv2 = texCoords[2 * idx3 + 1] - texCoords[2 * idx1 + 1];
        const float d = du1 * dv2 - du2 * dv1;
        // Texture coordinates on one line (d = 0) give no direction; 1/d would make NaNs.
        if (dv1 * dv2 * du1 * du2 != 0.0f && d != 0.0f) {
            const float r = static_cast<float>(1.0 / d);
            // Solves e1 = du1 T + dv1 B and e2 = du2 T + dv2 B for T, the direction in which u
            // grows. With (du, dv) of (2, 1) and (1, 2), d is 3 and T is (2 e1 - e2) / 3.
            Vector3 tangent = (e1 * dv2 - e2 * dv1) * r;
            tangent.normalize();
            tangents[idx1] += tangent;
            tangents[idx2] += tangent;
            tangents[idx3] += tangent;
        }

        if (!normalData) {
            // Unit edges and a unit normal: every triangle counts the same, whatever its area.
            e1.normalize();
            e2.normalize();
            // The order of the edges makes the normal point to the side from which the triangle is
            // seen counter-clockwise.
            Vector3 normal = cross(e1, e2);
            normal.normalize();
            normals[idx1] += normal;
            normals[idx2] += normal;
            normals[idx3] += normal;
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        // Sums from all the triangles at a vertex become one averaged direction; normals the
        // caller gave keep their length.
        if (!normalData) normals[i].normalize();
        tangents[i].normalize();
    }

    // An empty list means no solid, so the flag follows from it.
    neighbours = neighboursInSolid(positions, indices);
    solid = !neighbours.empty();
    boxAround(positions, lowCorner, highCorner);

    // Nothing to draw: no buffers, so draw() does nothing.
    if (n == 0 || f == 0) return;
    upload(positionBuffer, GL_ARRAY_BUFFER, positions);
    upload(normalBuffer, GL_ARRAY_BUFFER, normals);
    upload(texCoordBuffer, GL_ARRAY_BUFFER, texCoords);
    upload(tangentBuffer, GL_ARRAY_BUFFER, tangents);
    // Binding an element buffer changes the vertex array bound at the time; the methods here
    // unbind theirs, so this upload does not alter another mesh's layout.
    upload(indexBuffer, GL_ELEMENT_ARRAY_BUFFER, indices);
    recordLayout();
}

void Mesh::recordLayout() {
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    bindAttribute(0, positionBuffer, 3);
    bindAttribute(1, normalBuffer, 3);
    bindAttribute(2, texCoordBuffer, 2);
    bindAttribute(3, tangentBuffer, 3);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // Unbound before the buffers, so that the object keeps its element buffer.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Mesh::draw() {
    if (vertexArray == 0) return;
    glBindVertexArray(vertexArray);
    // With an element buffer in the layout, the null pointer is an offset: start at its first
    // index.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
    glBindVertexArray(0);
}

void Mesh::draw(const std::vector<uint16_t>& triangles) {
    if (vertexArray == 0 || triangles.empty()) return;
    glBindVertexArray(vertexArray);
    // Made at the first partial draw and reused until release; each call replaces its contents.
    if (chosenIndexBuffer == 0) glGenBuffers(1, &chosenIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, chosenIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, triangles.size() * sizeof(uint16_t), triangles.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangles.size()), GL_UNSIGNED_SHORT,
                   nullptr);
    // The layout keeps its own element buffer for the next full draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBindVertexArray(0);
}

// Names return to 0 once deleted, so a second call, or the destructor after a release, deletes
// nothing. The material index is kept.
void Mesh::release() {
    if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
    vertexArray = 0;
    for (GLuint* buffer : {&positionBuffer, &normalBuffer, &texCoordBuffer, &tangentBuffer,
                           &indexBuffer, &chosenIndexBuffer}) {
        if (*buffer != 0) glDeleteBuffers(1, buffer);
        *buffer = 0;
    }
    solid = false;
    neighbours.clear();
    lowCorner = highCorner = Vector3();
    positions.clear();
    normals.clear();
    tangents.clear();
    texCoords.clear();
    indices.clear();
}
