/*
 * Checks the normals and tangents a Mesh derives, the GL buffers it fills, what it draws and when
 * it counts as solid. Each test fills a Mesh from a MeshData through the local build helper, then
 * reads the Mesh's members or asks GL about its buffers. The fixture sets up the GL window before
 * each test. Buffer leaks show as a change in the number of live buffer names, so that count has
 * to be taken before the mesh is built. The solid cases are variants of one cube, made by
 * functions that change a copy and return it.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "mesh.h"
#include "support/gl_window.h"
#include "support/solid_cube.h"

namespace {

// The lists are filled by position in brace initialisers, so the order of the fields matters.
// Normals, when given, need three floats per vertex and texture coordinates two, because only the
// vertex and triangle counts are passed on and no list length is checked.
struct MeshData {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<uint16_t> indices;
    std::vector<float> normals;    // empty: derived
    std::vector<float> texCoords;  // empty: none

    uint32_t vertexCount() const { return static_cast<uint32_t>(positions.size() / 3); }
    uint32_t triangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }
};

// Passes an empty optional list as a null pointer, which is how the Mesh is told to do without it.
void build(Mesh& mesh, const MeshData& data) {
    mesh.build(data.positions.data(), data.indices.data(), data.vertexCount(), data.triangleCount(),
               data.normals.empty() ? nullptr : data.normals.data(),
               data.texCoords.empty() ? nullptr : data.texCoords.data());
}

// Texture coordinates equal to each vertex's x and y.
std::vector<float> planarTexCoords(const std::vector<float>& positions) {
    std::vector<float> texCoords;
    for (size_t i = 0; i < positions.size(); i += 3)
        texCoords.insert(texCoords.end(), {positions[i], positions[i + 1]});
    return texCoords;
}

void expectVector(const Vector3& actual, float x, float y, float z) {
    EXPECT_NEAR(actual.x, x, 1e-6f);
    EXPECT_NEAR(actual.y, y, 1e-6f);
    EXPECT_NEAR(actual.z, z, 1e-6f);
}

// Compares exactly rather than within a tolerance, which also catches NaN, the usual result of
// dividing a zero vector by its length.
void expectZero(const Vector3& v) {
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
}

GLint bufferSize(GLenum target, GLuint buffer) {
    glBindBuffer(target, buffer);
    // Starts at -1 so that a query that fails and writes nothing cannot pass for an empty buffer.
    GLint size = -1;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    glBindBuffer(target, 0);
    return size;
}

int liveBufferCount() {
    int count = 0;
    // GL cannot list its buffers, so this probes names 1 to 1024; a buffer with a higher name
    // would go uncounted. The result is useful only as a difference between two calls, since other
    // live buffers are counted too.
    for (GLuint name = 1; name <= 1024; ++name) count += glIsBuffer(name) ? 1 : 0;
    return count;
}

// A set merges equal names: five separate buffers give five entries, while a mesh with no buffers
// gives just {0}.
std::set<GLuint> bufferNames(const Mesh& mesh) {
    return {mesh.positionBuffer, mesh.normalBuffer, mesh.texCoordBuffer, mesh.tangentBuffer,
            mesh.indexBuffer};
}

// Primitives that one draw of the mesh (of all its triangles, or of the ones given) sends
// down the pipeline.
GLuint primitivesDrawn(Mesh& mesh, const std::vector<uint16_t>* triangles = nullptr) {
    GLuint query = 0;
    glGenQueries(1, &query);
    // This query counts primitives before clipping, so the result does not depend on where the
    // triangles fall in the window.
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    if (triangles)
        mesh.draw(*triangles);
    else
        mesh.draw();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint primitives = 0;
    // Asking for the result waits until GL has finished the draw, so no separate glFinish is
    // needed.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
    glDeleteQueries(1, &query);
    return primitives;
}

// A unit square in the xy-plane, split along its diagonal, plus a quad in the plane z = 1.
const MeshData kTwoSquares{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1},
                           {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7},
                           {},
                           {}};

class MeshTest : public testing::Test {
  protected:
    void SetUp() override { ensureGlWindow(); }
};

TEST_F(MeshTest, TangentPointsAlongTextureU) {
    // No edge is parallel to an axis, so all the texture differences are non-zero. With u equal to
    // x, the tangent must be the x axis.
    MeshData triangle{{0, 0, 0, 1, 0.5f, 0, 0.5f, 1, 0}, {0, 1, 2}, {}, {}};
    triangle.texCoords = planarTexCoords(triangle.positions);
    Mesh mesh;
    build(mesh, triangle);
    ASSERT_EQ(mesh.tangents.size(), 3u);
    for (const Vector3& tangent : mesh.tangents) expectVector(tangent, 1, 0, 0);
}

TEST_F(MeshTest, SquareSplitOnItsDiagonalGetsNoTangent) {
    // Each triangle has one edge along u or v, so one of its texture differences is zero.
    MeshData square{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3}, {}, {}};
    square.texCoords = planarTexCoords(square.positions);
    Mesh mesh;
    build(mesh, square);
    ASSERT_EQ(mesh.tangents.size(), 4u);
    for (const Vector3& tangent : mesh.tangents) expectZero(tangent);
}

TEST_F(MeshTest, DerivedNormalIsNormalisedSumOfUnitFaceNormals) {
    // A large triangle facing +z and a small one facing +y share vertex 0: the small one
    // counts as much as the large one.
    const MeshData corner{
        {0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 0.1f, 0.1f, 0, 0}, {0, 1, 2, 0, 3, 4}, {}, {}};
    Mesh mesh;
    build(mesh, corner);
    ASSERT_EQ(mesh.normals.size(), 5u);
    const float half = std::sqrt(0.5f);
    // The cross products have lengths 100 and 0.01, so weighting by area would leave this normal
    // almost exactly on +z. Adding the unit normals (0, 0, 1) and (0, 1, 0) and normalising gives
    // about 0.707 for both y and z.
    expectVector(mesh.normals[0], 0, half, half);
    expectVector(mesh.normals[1], 0, 0, 1);
    expectVector(mesh.normals[3], 0, 1, 0);
}

TEST_F(MeshTest, GivenNormalsAreKeptUnchanged) {
    // The normals have lengths 2, 0.5 and 3, so normalising any of them would show.
    const MeshData triangle{
        {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {0, 0, 2, 0.5f, 0, 0, 0, -3, 0}, {}};
    Mesh mesh;
    build(mesh, triangle);
    ASSERT_EQ(mesh.normals.size(), 3u);
    EXPECT_EQ(mesh.normals[0].z, 2.0f);
    EXPECT_EQ(mesh.normals[1].x, 0.5f);
    EXPECT_EQ(mesh.normals[2].y, -3.0f);
}

TEST_F(MeshTest, ZeroLengthVectorsStayZero) {
    // Vertex 0 is unused; triangle 1-2-3 has two coincident corners, 4-5-6 collinear ones.
    MeshData degenerate{{5, 5, 5, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2, 0},
                        {1, 2, 3, 4, 5, 6},
                        {},
                        {}};
    degenerate.texCoords = planarTexCoords(degenerate.positions);
    Mesh mesh;
    build(mesh, degenerate);
    ASSERT_EQ(mesh.normals.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        expectZero(mesh.normals[i]);
        expectZero(mesh.tangents[i]);
    }
}

TEST_F(MeshTest, BuffersHoldTheListsAndARebuildReplacesThem) {
    const uint32_t n = kTwoSquares.vertexCount(), f = kTwoSquares.triangleCount();
    const int buffersBefore = liveBufferCount();
    Mesh mesh;
    build(mesh, kTwoSquares);
    const std::set<GLuint> firstNames = bufferNames(mesh);
    build(mesh, kTwoSquares);

    EXPECT_EQ(mesh.positions.size(), n);
    EXPECT_EQ(mesh.normals.size(), n);
    EXPECT_EQ(mesh.tangents.size(), n);
    // No texture coordinates were given, yet the list still has two floats per vertex and gets a
    // buffer of its own.
    EXPECT_EQ(mesh.texCoords.size(), 2 * n);
    EXPECT_EQ(mesh.indices.size(), 3 * f);
    const std::set<GLuint> names = bufferNames(mesh);
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(names.count(0), 0u);
    EXPECT_EQ(liveBufferCount(), buffersBefore + 5);
    // GL may hand a deleted name out again, so an old name that is also among the new ones proves
    // nothing; just the others must be dead.
    for (GLuint old : firstNames) {
        if (names.count(old) == 0) {
            EXPECT_FALSE(glIsBuffer(old)) << old;
        }
    }

    // Sizes are in bytes: three floats per vertex make 12, two make 8, and three 16-bit indices
    // per triangle make 6. With 8 vertices and 4 triangles that is 96, 64 and 24.
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, mesh.positionBuffer), 12 * n);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, mesh.normalBuffer), 12 * n);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, mesh.texCoordBuffer), 8 * n);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, mesh.tangentBuffer), 12 * n);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer), 6 * f);

    std::vector<float> uploaded(3 * n);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.positionBuffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 12 * n, uploaded.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(uploaded, kTwoSquares.positions);
}

TEST_F(MeshTest, DrawRequestsEveryIndex) {
    Mesh mesh;
    build(mesh, kTwoSquares);
    EXPECT_EQ(primitivesDrawn(mesh), kTwoSquares.triangleCount());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshTest, DrawOfGivenTrianglesDrawsThoseAndLeavesTheFullListInPlace) {
    const int before = liveBufferCount();
    Mesh mesh;
    build(mesh, kTwoSquares);
    const std::vector<uint16_t> last{4, 6, 7};
    EXPECT_EQ(primitivesDrawn(mesh, &last), 1u);
    const int withGivenTriangles = liveBufferCount();
    // Drawing the full list between two partial draws shows that the partial one did not overwrite
    // the mesh's own indices; otherwise this would count 1 instead of 4.
    EXPECT_EQ(primitivesDrawn(mesh), kTwoSquares.triangleCount());
    EXPECT_EQ(primitivesDrawn(mesh, &last), 1u);
    EXPECT_EQ(liveBufferCount(), withGivenTriangles) << "one buffer serves every such draw";
    // A draw must leave no index buffer bound. The start value of -1 keeps a failed query from
    // looking like that.
    GLint elements = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    EXPECT_EQ(elements, 0);
    mesh.release();
    EXPECT_EQ(liveBufferCount(), before);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshTest, MeshWithoutTrianglesMakesNoBuffersAndDrawsNothing) {
    // One mesh has no data at all, the other has three vertices but no indices.
    const MeshData empties[] = {{}, {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {}, {}}};
    for (const MeshData& data : empties) {
        SCOPED_TRACE(data.vertexCount());
        Mesh mesh;
        build(mesh, data);
        EXPECT_EQ(bufferNames(mesh), std::set<GLuint>{0});
        EXPECT_EQ(primitivesDrawn(mesh), 0u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

MeshData meshOf(const SolidCube& cube) { return {cube.positions, cube.indices, {}, {}}; }

// Swapping two corners reverses the winding, so 0, 1, 2 becomes 0, 2, 1 and the face points the
// other way.
MeshData turnedInsideOut(MeshData data) {
    for (size_t t = 0; t < data.indices.size(); t += 3)
        std::swap(data.indices[t + 1], data.indices[t + 2]);
    return data;
}

// Shrinks about the origin. The cube spans -1 to 1 and has volume 8, so an inside-out half-size
// copy counts as -1 and the pair still sums to 7, which a test of the total volume alone would
// accept.
MeshData halfSize(MeshData data) {
    for (float& coordinate : data.positions) coordinate *= 0.5f;
    return data;
}

MeshData withFirstFaceTwice(MeshData data) {
    data.indices.insert(data.indices.end(), data.indices.begin(), data.indices.begin() + 6);
    return data;
}

// Two cubes side by side in one mesh, the second shifted along x.
MeshData besideEachOther(const MeshData& first, const MeshData& second) {
    MeshData both = first;
    // The second mesh's indices are moved past the first one's vertices. Together the vertices
    // must fit 16-bit indices, or the sums wrap. Normals and texture coordinates of the second
    // mesh are not appended, so both inputs should have none.
    const uint16_t base = static_cast<uint16_t>(first.vertexCount());
    for (size_t k = 0; k < second.positions.size(); ++k)
        both.positions.push_back(second.positions[k] + (k % 3 == 0 ? 5.0f : 0.0f));
    for (uint16_t index : second.indices) both.indices.push_back(base + index);
    return both;
}

TEST_F(MeshTest, SolidOnlyWhenTheTrianglesCloseAndWindOutward) {
    const MeshData cube = meshOf(SolidCube());
    const struct {
        const char* what;
        MeshData data;
        bool solid;
    } cases[] = {
        {"the cube", cube, true},
        {"faces of 3 by 3 squares", meshOf(SolidCube(3)), true},
        {"two cubes", besideEachOther(cube, cube), true},
        {"inside out", turnedInsideOut(cube), false},
        // The whole still encloses a positive volume: each piece must on its own.
        {"the smaller of two inside out", besideEachOther(cube, halfSize(turnedInsideOut(cube))),
         false},
        {"a face missing", meshOf(SolidCube().without({3})), false},
        {"a face twice", withFirstFaceTwice(cube), false},
        {"two squares", kTwoSquares, false},
        {"no triangles", {cube.positions, {}, {}, {}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mesh mesh;
        build(mesh, c.data);
        EXPECT_EQ(mesh.solid, c.solid);
        // A solid mesh has one neighbour entry per triangle edge, as many as it has indices; any
        // other mesh has none.
        EXPECT_EQ(mesh.neighbours.size(), c.solid ? c.data.indices.size() : 0u);
    }

    Mesh mesh;
    build(mesh, besideEachOther(cube, cube));
    // The second cube is shifted by 5 and spans 4 to 6 in x, so the box around both runs from -1
    // to 6.
    expectVector(mesh.lowCorner, -1, -1, -1);
    expectVector(mesh.highCorner, 6, 1, 1);
    // Across each edge lies the triangle that runs along it the other way, at the same places.
    const auto place = [&](uint16_t index) {
        // Edges are matched by position, not index, because vertices with different indices may
        // lie at the same place.
        const Vector3& p = mesh.positions[index];
        return std::array<float, 3>{p.x, p.y, p.z};
    };
    for (size_t t = 0; t < mesh.indices.size() / 3; ++t)
        for (int k = 0; k < 3; ++k) {
            // Slot 3 * t + k belongs to the edge from corner k to corner k + 1 of triangle t,
            // wrapping from 2 back to 0.
            const size_t other = mesh.neighbours[3 * t + k];
            ASSERT_LT(other, mesh.indices.size() / 3);
            // Counts the neighbour's edges that run from this edge's end to its start. If this
            // edge goes from A to B, exactly one of the neighbour's three must go from B to A.
            int runsBack = 0;
            for (int m = 0; m < 3; ++m)
                runsBack +=
                    place(mesh.indices[3 * other + m]) ==
                        place(mesh.indices[3 * t + (k + 1) % 3]) &&
                    place(mesh.indices[3 * other + (m + 1) % 3]) == place(mesh.indices[3 * t + k]);
            EXPECT_EQ(runsBack, 1) << "triangle " << t << ", edge " << k;
        }
    mesh.release();
    EXPECT_FALSE(mesh.solid);
    EXPECT_TRUE(mesh.neighbours.empty());
}

}  // namespace
