#include <GL/glew.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "front_faces.h"
#include "mesh_closure.h"
#include "scene_renderer.h"
#include "support/gl_window.h"
#include "support/solid_cube.h"

namespace {

using Pixel = std::array<int, 3>;  // red, green, blue

// Quads stand in a row of six slots across the middle of the window. The view shrinks the
// model to 5 percent, as the viewer does, so the quads are given 20 times their window size.
constexpr float modelScale = 0.05f;
constexpr int slotCount = 6;
int slotCentreX(int slot) { return 48 + 96 * slot; }
constexpr int rowY = 180, backgroundY = 300;

// Normals by their angle to the renderer's light (0, 1, 1), which is above the model on the
// viewer's side. The viewer's projection keeps depth as z, so the nearest surfaces have the
// smallest z: the viewer looks along +z, and the light lies along (0, 1, -1).
const Vector3 towardsLight{0.0f, 0.70710678f, -0.70710678f};
const Vector3 upwards{0.0f, 1.0f, 0.0f};  // 45 degrees from the light
const Vector3 awayFromLight{0.0f, -0.70710678f, 0.70710678f};
const Vector3 mirrorsLightToViewer{0.0f, 0.38268343f, -0.92387953f};        // halfway light-viewer
const Vector3 mirrorsLightAwayFromViewer{0.0f, 0.92387953f, -0.38268343f};  // same angle

Pixel readPixel(int x, int y) {
    unsigned char rgb[3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

// The whole window, bottom row first.
std::vector<unsigned char> windowPixels() {
    std::vector<unsigned char> rgb(640 * 360 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 640, 360, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// Pixels with some red, which the background has none of.
int litPixels(const std::vector<unsigned char>& rgb) {
    int count = 0;
    for (size_t k = 0; k < rgb.size(); k += 3) count += rgb[k] > 0 ? 1 : 0;
    return count;
}

GLint readInt(GLenum what) {
    GLint value = -1;
    glGetIntegerv(what, &value);
    return value;
}

GLuint onePixelTexture(unsigned char r, unsigned char g, unsigned char b) {
    const unsigned char rgb[3] = {r, g, b};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

class SceneRendererTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureGlWindow();
        ASSERT_EQ(chdir(RUNTIME_DATA_DIR), 0);  // init reads its files from the working dir
        fflush(stdout);
        testing::internal::CaptureStdout();
        renderer.init();
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the Phong sources build";
    }

    void TearDown() override {
        renderer.scene.meshes.clear();
        renderer.scene.materials.clear();
        renderer.program->deleteProgram();
        delete renderer.program;
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        glDeleteTextures(1, &renderer.defaultTexture);
    }

    Material* addMaterial(Vector3 color, float glossiness) {
        materials.push_back(std::make_unique<Material>());
        materials.back()->color = color;
        materials.back()->glossiness = glossiness;
        renderer.scene.addMaterial(materials.back().get());
        return materials.back().get();
    }

    Material* addTexturedMaterial(const char* path, GLuint texture) {
        Material* material = addMaterial({1.0f, 1.0f, 1.0f}, 0.0f);
        material->texturePath = path;
        material->texture = texture;
        if (texture != 0) textures.push_back(texture);
        return material;
    }

    // A flat quad filling most of the slot, all four corners with the given normal.
    void addQuad(int slot, Vector3 normal, int materialIndex) {
        const float left = -0.95f + 0.3f * slot, right = left + 0.2f, bottom = -0.3f, top = 0.3f;
        const float s = 1.0f / modelScale;
        const float positions[] = {left * s,  bottom * s, 0, right * s, bottom * s, 0,
                                   right * s, top * s,    0, left * s,  top * s,    0};
        const float normals[] = {normal.x, normal.y, normal.z, normal.x, normal.y, normal.z,
                                 normal.x, normal.y, normal.z, normal.x, normal.y, normal.z};
        const float texCoords[] = {0, 0, 1, 0, 1, 1, 0, 1};
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        meshes.push_back(std::make_unique<Mesh>());
        meshes.back()->build(positions, indices, 4, 2, normals, texCoords);
        meshes.back()->setMaterialIndex(materialIndex);
        renderer.scene.addMesh(meshes.back().get());
    }

    // The cube as the scene's one mesh, with the default material and normals pointing away
    // from its centre.
    void setCube(const SolidCube& cube) {
        std::vector<float> normals;
        for (size_t k = 0; k < cube.positions.size(); k += 3) {
            const glm::vec3 n = glm::normalize(glm::make_vec3(&cube.positions[k]));
            normals.insert(normals.end(), {n.x, n.y, n.z});
        }
        meshes.push_back(std::make_unique<Mesh>());
        meshes.back()->build(cube.positions.data(), cube.indices.data(),
                             static_cast<uint32_t>(cube.positions.size() / 3),
                             static_cast<uint32_t>(cube.indices.size() / 3), normals.data(),
                             nullptr);
        renderer.scene.meshes = {meshes.back().get()};
    }

    // By default with the viewer's projection for a 640 by 360 frame.
    void drawFrame(const glm::mat4& view = glm::scale(glm::mat4(1.0f), glm::vec3(modelScale)),
                   const glm::mat4& projection =
                       glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 640.0f / 360.0f, 1.0f))) {
        glClearColor(0.0f, 0.0f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderer.draw(view, projection);
        glFinish();
    }

    Pixel slotPixel(int slot) { return readPixel(slotCentreX(slot), rowY); }

    std::vector<float> uniform(const char* name, size_t count) {
        const GLuint program = renderer.program->getProgram();
        std::vector<float> values(count, -1.0f);
        glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
        return values;
    }

    SceneRenderer renderer;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<GLuint> textures;
};

const Pixel background{0, 0, 64};

constexpr float kSlack = 1.0f / 256.0f;  // a step of the software renderer's sub-pixel grid

void expectGrey(const Pixel& pixel, const char* what) {
    EXPECT_NEAR(pixel[0], pixel[1], 1) << what;
    EXPECT_NEAR(pixel[0], pixel[2], 1) << what;
}

}  // namespace

TEST_F(SceneRendererTest, PhongSourcesDeclareWhatTheRendererSets) {
    const GLuint program = renderer.program->getProgram();
    std::map<std::string, GLenum> uniforms, attributes;
    GLint count = 0;
    char name[64];
    GLint size = 0;
    GLenum type = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint k = 0; k < count; ++k) {
        glGetActiveUniform(program, k, sizeof name, nullptr, &size, &type, name);
        uniforms[name] = type;
    }
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint k = 0; k < count; ++k) {
        glGetActiveAttrib(program, k, sizeof name, nullptr, &size, &type, name);
        attributes[name] = type;
    }
    const std::map<std::string, GLenum> expectedUniforms = {{"projection_matrix", GL_FLOAT_MAT4},
                                                            {"view_matrix", GL_FLOAT_MAT4},
                                                            {"viewIT_matrix", GL_FLOAT_MAT4},
                                                            {"light", GL_FLOAT_VEC4},
                                                            {"glossiness", GL_FLOAT},
                                                            {"surfaceColor", GL_FLOAT_VEC3},
                                                            {"color_texture", GL_SAMPLER_2D}};
    EXPECT_EQ(uniforms, expectedUniforms);
    const std::map<std::string, GLenum> expectedAttributes = {{"position", GL_FLOAT_VEC3},
                                                              {"normal", GL_FLOAT_VEC3},
                                                              {"texCoord", GL_FLOAT_VEC2},
                                                              {"tangents", GL_FLOAT_VEC3}};
    EXPECT_EQ(attributes, expectedAttributes);
    const char* const inOrder[] = {"position", "normal", "texCoord", "tangents"};
    for (int location = 0; location < 4; ++location)
        EXPECT_EQ(glGetAttribLocation(program, inOrder[location]), location);

    // The default texture is white.bmp, usable as loaded.
    ASSERT_NE(renderer.defaultTexture, 0u);
    glBindTexture(GL_TEXTURE_2D, renderer.defaultTexture);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    ASSERT_GT(width * height, 0);
    std::vector<unsigned char> texels(width * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels, std::vector<unsigned char>(texels.size(), 255));
}

TEST_F(SceneRendererTest, ShadingFollowsLightAndGlossiness) {
    addMaterial({0.5f, 0.5f, 0.5f}, 0.0f);
    addMaterial({0.5f, 0.5f, 0.5f}, 1.0f);
    addQuad(0, towardsLight, -1);
    addQuad(1, upwards, -1);
    addQuad(2, awayFromLight, -1);
    addQuad(3, mirrorsLightToViewer, 0);
    addQuad(4, mirrorsLightToViewer, 1);
    addQuad(5, mirrorsLightAwayFromViewer, 1);
    drawFrame();

    for (int slot = 0; slot < slotCount; ++slot)
        EXPECT_EQ(readPixel(slotCentreX(slot), backgroundY), background) << "above slot " << slot;
    EXPECT_EQ(readPixel(slotCentreX(0) + 48, rowY), background) << "between slots 0 and 1";

    const Pixel facing = slotPixel(0), oblique = slotPixel(1), unlit = slotPixel(2);
    expectGrey(facing, "facing");
    expectGrey(oblique, "oblique");
    expectGrey(unlit, "unlit");
    // Unnormalised normals, scaled by the view, would saturate both lit quads alike.
    EXPECT_GT(facing[0], oblique[0] + 30);
    EXPECT_GT(oblique[0], unlit[0] + 30);
    EXPECT_GT(unlit[0], 30) << "ambient light keeps the unlit side visible";

    // The three share their angle to the light; only the glossy one facing the viewer shines.
    const Pixel matte = slotPixel(3), glossy = slotPixel(4), glossyAway = slotPixel(5);
    EXPECT_GT(glossy[0], matte[0] + 60) << "glossiness adds the highlight";
    EXPECT_LT(matte[0], 150) << "a matte grey stays grey";
    EXPECT_EQ(glossyAway, matte) << "the highlight is where the viewer sees it";
}

TEST_F(SceneRendererTest, MaterialIndexPicksSceneMaterialOrDefault) {
    addMaterial({1.0f, 0.0f, 0.0f}, 0.0f);
    addTexturedMaterial("missing.png", 0);  // an image that failed to load left texture 0
    addQuad(0, upwards, 0);
    addQuad(1, upwards, 1);
    addQuad(2, upwards, -1);
    addQuad(3, upwards, 2);  // just past the list
    addQuad(4, upwards, 50);
    drawFrame();

    const Pixel red = slotPixel(0);
    EXPECT_GT(red[0], 150);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 0);
    EXPECT_EQ(slotPixel(1), (Pixel{0, 0, 0})) << "texture 0 samples black, not the default";
    const Pixel defaultLook = slotPixel(2);
    expectGrey(defaultLook, "default material");
    EXPECT_GT(defaultLook[0], 150) << "white, with the white default texture";
    EXPECT_EQ(slotPixel(3), defaultLook) << "index at the end of the list";
    EXPECT_EQ(slotPixel(4), defaultLook) << "index far beyond the list";
}

TEST_F(SceneRendererTest, EachMeshTexturesFromItsOwnUnit) {
    const GLuint colours[] = {onePixelTexture(255, 0, 0), onePixelTexture(0, 255, 0),
                              onePixelTexture(0, 0, 255)};
    for (int k = 0; k < 3; ++k) {
        addTexturedMaterial("colour.png", colours[k]);
        addQuad(k, upwards, k);
    }
    // The second draw must start again at unit 0.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        drawFrame();
        EXPECT_EQ(readInt(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(readInt(GL_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(readInt(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(readInt(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
        EXPECT_EQ(uniform("color_texture", 1)[0], 2.0f);
        for (int unit = 0; unit < 3; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            EXPECT_EQ(readInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(colours[unit]));
            const Pixel pixel = slotPixel(unit);
            for (int channel = 0; channel < 3; ++channel) {
                if (channel == unit)
                    EXPECT_GT(pixel[channel], 150) << "slot " << unit;
                else
                    EXPECT_EQ(pixel[channel], 0) << "slot " << unit;
            }
        }
    }
}

TEST_F(SceneRendererTest, FrameUniformsWithAnEmptyScene) {
    const glm::vec3 shift(0.3f, -0.2f, -0.5f);
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), shift) *
                           glm::rotate(glm::mat4(1.0f), 0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    glm::mat4 projection;
    for (int k = 0; k < 16; ++k) glm::value_ptr(projection)[k] = 1.0f + k;
    drawFrame(view, projection);

    EXPECT_EQ(readInt(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(readPixel(320, rowY), background);
    const float* viewValues = glm::value_ptr(view);
    EXPECT_EQ(uniform("projection_matrix", 16),
              std::vector<float>(glm::value_ptr(projection), glm::value_ptr(projection) + 16));
    EXPECT_EQ(uniform("view_matrix", 16), std::vector<float>(viewValues, viewValues + 16));
    EXPECT_EQ(uniform("light", 4), (std::vector<float>{0.0f, 1.0f, 1.0f, 0.0f}));

    // For a rotation R and shift t, the inverse transpose keeps R, has the fourth column
    // (0, 0, 0, 1) and the bottom row -(R^T t).
    const std::vector<float> viewIT = uniform("viewIT_matrix", 16);
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(viewIT[column * 4 + row], view[column][row], 1e-6f);
        EXPECT_NEAR(viewIT[column * 4 + 3], -glm::dot(glm::vec3(view[column]), shift), 1e-6f);
        EXPECT_NEAR(viewIT[12 + column], 0.0f, 1e-6f);
    }
    EXPECT_NEAR(viewIT[15], 1.0f, 1e-6f);
}

// A solid drawn without the inside of its back looks exactly as drawn whole: under the viewer's
// parallel projection and a perspective one, through a mirroring view, and with the viewer
// inside it, where the back faces are all there is to see. The reference is the cube with
// one face taken off that the viewer cannot see, which leaves it open and so drawn whole.
// (The pixels of an outline, where a back face may win the depth test by rounding, are
// where leaving out every back face would show.)
TEST_F(SceneRendererTest, LeavingOutBackFacesChangesNoPixel) {
    const glm::mat4 identity(1.0f);
    const glm::mat4 parallel = glm::scale(identity, glm::vec3(1.0f, 640.0f / 360.0f, 1.0f));
    const glm::mat4 perspective = glm::perspective(0.8f, 640.0f / 360.0f, 0.5f, 50.0f);
    const glm::mat4 turn = glm::rotate(identity, 0.5f, glm::normalize(glm::vec3(1, 2, 0)));
    const glm::mat4 ahead = glm::translate(identity, glm::vec3(0, 0, -6));
    const glm::mat4 mirror = glm::scale(identity, glm::vec3(-1, 1, 1));
    constexpr int minusZ = 0, plusZ = 1;  // face numbers
    const struct {
        const char* what;
        glm::mat4 view, projection;
        int unseenFace;
    } cases[] = {
        // The parallel projection's viewer is on the -z side.
        {"parallel", glm::scale(identity, glm::vec3(0.3f)) * turn, parallel, plusZ},
        {"mirrored parallel", glm::scale(identity, glm::vec3(0.3f)) * mirror * turn, parallel,
         plusZ},
        {"perspective", ahead * turn, perspective, minusZ},
        {"mirrored perspective", ahead * mirror * turn, perspective, minusZ},
        {"viewer inside", glm::scale(identity, glm::vec3(3.0f)), perspective, plusZ},
    };
    glEnable(GL_DEPTH_TEST);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setCube(SolidCube(4));
        ASSERT_TRUE(meshes.back()->solid);
        drawFrame(c.view, c.projection);
        const std::vector<unsigned char> solid = windowPixels();
        setCube(SolidCube(4).without({c.unseenFace}));
        ASSERT_FALSE(meshes.back()->solid);
        drawFrame(c.view, c.projection);
        EXPECT_TRUE(solid == windowPixels());
        EXPECT_GT(litPixels(solid), 1000) << "the cube is seen";
    }
    glDisable(GL_DEPTH_TEST);
}

// Seen square on, the cube's near face stays, its sides stand edge on and stay, and of its
// far face the triangles along its border stay: they meet the sides, which may show. The
// triangles inside the far face go.
TEST(TrianglesThatMayShow, SolidSeenSquareOnLosesTheInsideOfItsFarFace) {
    const SolidCube cube(4);
    std::vector<Vector3> positions;
    for (size_t k = 0; k < cube.positions.size(); k += 3)
        positions.emplace_back(cube.positions[k], cube.positions[k + 1], cube.positions[k + 2]);
    const std::vector<uint32_t> neighbours = neighboursInSolid(positions, cube.indices);
    ASSERT_FALSE(neighbours.empty());
    // The viewer's parallel projection looks along +z, so the far face is the +z one.
    const glm::mat4 modelToClip = glm::scale(glm::mat4(1.0f), glm::vec3(0.3f, 0.3f * 16 / 9, 0.3f));
    const auto onBorder = [&](uint16_t a, uint16_t b) {
        return (std::abs(positions[a].x) == 1 && positions[a].x == positions[b].x) ||
               (std::abs(positions[a].y) == 1 && positions[a].y == positions[b].y);
    };
    std::vector<uint16_t> expected;
    for (size_t t = 0; t < cube.indices.size(); t += 3) {
        const uint16_t* corner = &cube.indices[t];
        const bool farFace = static_cast<int>(t / 3) / cube.trianglesPerFace() == 1;
        const bool meetsSide = onBorder(corner[0], corner[1]) || onBorder(corner[1], corner[2]) ||
                               onBorder(corner[2], corner[0]);
        if (!farFace || meetsSide) expected.insert(expected.end(), corner, corner + 3);
    }
    ASSERT_LT(expected.size(), cube.indices.size());
    EXPECT_EQ(trianglesThatMayShow(positions, cube.indices, neighbours, modelToClip,
                                   glm::vec2(640, 360), GL_CW, kSlack),
              expected);
}

// Model units are window pixels here: the identity puts the viewport's 200 pixels across
// -1 to 1, so the model is scaled by 1/100 and shifted by -1.
TEST(TrianglesThatMayShow, LeavesOutOnlyWhatFacesAwayWhateverTheRounding) {
    const glm::mat4 pixelsToClip = glm::translate(glm::mat4(1.0f), glm::vec3(-1, -1, 0)) *
                                   glm::scale(glm::mat4(1.0f), glm::vec3(0.01f));
    const std::vector<Vector3> positions = {
        {10, 10, 0}, {50, 10, 0},   {10, 50, 0},       // a counter-clockwise triangle
        {10, 10, 0}, {50, 10, 0},   {30, 10.001f, 0},  // a sliver, a hair off a line
        {10, 10, 0}, {1e5f, 10, 0}, {10, 50, 0},       // reaching far out of the window
    };
    // Each triangle both ways round, counter-clockwise first, and each its own neighbour, so
    // that only its own facing counts.
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 1, 3, 5, 4, 3, 4, 5, 6, 7, 8, 6, 8, 7};
    std::vector<uint32_t> neighbours;
    for (uint32_t t = 0; t < 6; ++t) neighbours.insert(neighbours.end(), {t, t, t});
    const glm::vec2 viewport(200, 200);
    EXPECT_EQ(trianglesThatMayShow(positions, indices, neighbours, pixelsToClip, viewport, GL_CCW,
                                   kSlack),
              (std::vector<uint16_t>{0, 1, 2, 3, 5, 4, 3, 4, 5, 6, 7, 8, 6, 8, 7}));
    EXPECT_EQ(
        trianglesThatMayShow(positions, indices, neighbours, pixelsToClip, viewport, GL_CW, kSlack),
        (std::vector<uint16_t>{0, 2, 1, 3, 5, 4, 3, 4, 5, 6, 7, 8, 6, 8, 7}));

    // A triangle facing away stays while one across an edge may show.
    neighbours[3] = 0;
    EXPECT_EQ(trianglesThatMayShow(positions, indices, neighbours, pixelsToClip, viewport, GL_CCW,
                                   kSlack),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 1, 3, 5, 4, 3, 4, 5, 6, 7, 8, 6, 8, 7}));
}
