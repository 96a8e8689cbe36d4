/*
 * Writes small models to disk, loads them with loadScene and checks the materials, meshes and
 * printed text that come back. Models start as OBJ text; tests that need 3DS pass it through
 * Assimp's import and export first. The fixture makes a GL window before the test body runs, since
 * loading creates textures and buffers, and moves into a temporary directory so that the relative
 * model paths resolve there. The helpers that pick out a material rely on the test having checked
 * the material list first.
 */
#include <GL/glew.h>

#include <assimp/cexport.h>
#include <assimp/cimport.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "scene.h"
#include "support/gl_window.h"

namespace fs = std::filesystem;

namespace {

// The temporary stream closes at the end of the statement, so the text is flushed before a loader
// opens the file. An existing file is overwritten.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Two triangles: one with a material that has a diffuse texture, one with a plain material.
// Both have diffuse (0.2, 0.4, 0.6) and specular (0.25, 0.5, 0.75) colours.
void writeObjModel(const fs::path& objPath, const std::string& texturePath) {
    // replace_extension changes the path in place, hence the copy.
    const fs::path mtlPath = fs::path(objPath).replace_extension(".mtl");
    writeFile(mtlPath, "newmtl textured\nKd 0.2 0.4 0.6\nKs 0.25 0.5 0.75\nmap_Kd " + texturePath +
                           "\nnewmtl plain\nKd 0.2 0.4 0.6\nKs 0.25 0.5 0.75\n");
    // Only the file name goes after mtllib, so the material file is looked for beside the model.
    // OBJ counts from 1: corner 2/2 is the second position with the second texture coordinate.
    writeFile(objPath, "mtllib " + mtlPath.filename().string() +
                           "\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                           "usemtl textured\nf 1/1 2/2 3/3\nusemtl plain\nf 1/1 3/3 4/4\n");
}

// The same model as a 3DS file, written by the importer's own exporter.
void write3dsModel(const fs::path& path, const std::string& texturePath) {
    // The process id keeps test processes running at the same time out of each other's source
    // directory.
    const fs::path source = fs::temp_directory_path() / ("source-" + std::to_string(getpid()));
    fs::create_directories(source);
    writeObjModel(source / "model.obj", texturePath);
    const aiScene* scene = aiImportFile((source / "model.obj").c_str(), 0);
    ASSERT_NE(scene, nullptr) << aiGetErrorString();
    ASSERT_EQ(aiExportScene(scene, "3ds", path.c_str(), 0), aiReturn_SUCCESS);
    // The exporter reads the imported scene, so it is released only after the export.
    aiReleaseImport(scene);
    fs::remove_all(source);
}

// Needs at least one material with a texture path, since the end iterator must not be
// dereferenced. The first star gives the stored pointer, the second the material.
const Material& textured(const Scene& scene) {
    return **std::find_if(scene.materials.begin(), scene.materials.end(),
                          [](const Material* material) { return material->texturePath; });
}

const Material& untextured(const Scene& scene) {
    return **std::find_if(scene.materials.begin(), scene.materials.end(),
                          [](const Material* material) { return !material->texturePath; });
}

std::string loadPrintingTo(const char* fileName, Scene& scene) {
    // Text still buffered from earlier would otherwise land in the capture and be taken for the
    // loader's output.
    fflush(stdout);
    testing::internal::CaptureStdout();
    loadScene(fileName, scene);
    return testing::internal::GetCapturedStdout();
}

size_t triangleCount(const Scene& scene) {
    size_t triangles = 0;
    for (const Mesh* mesh : scene.meshes) triangles += mesh->indices.size() / 3;
    return triangles;
}

// Every mesh indexes only its own vertices and has buffers exactly when it has triangles.
void expectDrawableMeshes(const Scene& scene) {
    for (const Mesh* mesh : scene.meshes) {
        EXPECT_EQ(mesh->indices.size() % 3, 0u);
        // ASSERT stops at the first bad index, where EXPECT could report thousands for a large
        // mesh.
        for (uint16_t index : mesh->indices) ASSERT_LT(index, mesh->positions.size());
        // GL does not hand out 0 as a buffer name, so 0 means no buffer was made.
        EXPECT_EQ(mesh->indexBuffer != 0, !mesh->indices.empty());
    }
}

// Each test runs in a fresh working directory, since model paths are relative to it.
class SceneLoaderTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureGlWindow();
        std::string pattern = (fs::temp_directory_path() / "scene-loader-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable string, not a
        // constant.
        directory_ = mkdtemp(pattern.data());
        previous_ = fs::current_path();
        fs::current_path(directory_);
        fs::create_directory("models");
    }
    void TearDown() override {
        // Leave the directory before deleting it, so the process is not left in one that no longer
        // exists.
        fs::current_path(previous_);
        fs::remove_all(directory_);
    }

  private:
    fs::path directory_, previous_;
};

TEST_F(SceneLoaderTest, TexturePathIsPrefixedWithTheModelDirectory) {
    struct Case {
        const char* modelPath;
        const char* pathInModel;
        const char* expected;
    };
    // The prefix is all up to and including the last forward slash: models/bunny.3DS gives
    // models/, and bunny.3DS gives nothing. A leading slash in the stored path does not exempt it,
    // hence the double slash.
    const Case cases[] = {
        {"models/bunny.3DS", "fur.png", "models/fur.png"},
        {"bunny.3DS", "fur.png", "fur.png"},
        {"models\\bunny.3DS", "fur.png", "fur.png"},  // a backslash is part of the name
        {"models/bunny.3DS", "/textures/fur.png", "models//textures/fur.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelPath + std::string(" naming ") + c.pathInModel);
        write3dsModel(c.modelPath, c.pathInModel);
        Scene scene;
        loadScene(c.modelPath, scene);
        ASSERT_EQ(scene.materials.size(), 2u);
        EXPECT_EQ(textured(scene).texturePath, c.expected);
    }
}

TEST_F(SceneLoaderTest, MaterialsTakeColourGlossinessAndTexture) {
    // The image must exist before the load for the texture to be nonzero. OpenCV orders channels
    // blue, green, red.
    cv::imwrite("models/fur.png", cv::Mat(64, 64, CV_8UC3, cv::Scalar(0, 128, 255)));
    write3dsModel("models/bunny.3DS", "fur.png");
    Scene scene;
    loadScene("models/bunny.3DS", scene);

    ASSERT_EQ(scene.materials.size(), 2u);
    const Material& plain = untextured(scene);
    EXPECT_NEAR(plain.color.x, 0.2f, 1e-6f);
    EXPECT_NEAR(plain.color.y, 0.4f, 1e-6f);
    EXPECT_NEAR(plain.color.z, 0.6f, 1e-6f);
    EXPECT_EQ(plain.texture, 0u);
    const Material& furry = textured(scene);
    // With a texture, white is expected in place of the file's (0.2, 0.4, 0.6).
    EXPECT_EQ(furry.color.x, 1.0f);
    EXPECT_EQ(furry.color.y, 1.0f);
    EXPECT_EQ(furry.color.z, 1.0f);
    EXPECT_NE(furry.texture, 0u);
    // 0.25 is the red part of the specular colour (0.25, 0.5, 0.75). The three parts differ, so
    // taking another one, or their mean of 0.5, would fail.
    for (const Material* material : scene.materials)
        EXPECT_NEAR(material->glossiness, 0.25f, 1e-6f);

    ASSERT_EQ(scene.meshes.size(), 2u);
    EXPECT_EQ(triangleCount(scene), 2u);
    for (const Mesh* mesh : scene.meshes) {
        EXPECT_GE(mesh->getMaterialIndex(), 0);
        EXPECT_LT(mesh->getMaterialIndex(), 2);
    }
    expectDrawableMeshes(scene);
}

TEST_F(SceneLoaderTest, UnreadableFilePrintsTheFailureAndAddsNothing) {
    writeFile("empty.3DS", "");
    writeFile("corrupt.3DS", std::string(300, '\x7f'));
    for (const char* fileName : {"missing.3DS", "empty.3DS", "corrupt.3DS"}) {
        SCOPED_TRACE(fileName);
        Scene scene;
        const std::string output = loadPrintingTo(fileName, scene);
        const std::string head =
            "Failed to load scene file: " + std::string(fileName) + ", error:\n ";
        // substr cuts short output without throwing, so this fails cleanly, and passing it
        // guarantees that the next substr starts within the string.
        ASSERT_EQ(output.substr(0, head.size()), head);
        const std::string error = output.substr(head.size());
        EXPECT_GT(error.size(), 1u) << "the importer's error text";
        // The first newline must also be the last character, so the error is a single line. For an
        // empty error both sides would be the same huge number; the size check above catches that.
        EXPECT_EQ(error.find('\n'), error.size() - 1) << output;
        EXPECT_TRUE(scene.meshes.empty());
        EXPECT_TRUE(scene.materials.empty());
    }
}

TEST_F(SceneLoaderTest, PointAndLineFacesAreLeftOut) {
    // The importer sorts the points, the lines (including the triangle with a repeated corner)
    // and the two triangles into meshes of their own.
    writeFile("mixed.obj",
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
              "f 1 2 3\nf 1 3 4\nl 1 2\nl 2 3 4\np 4\nf 1 1 2\n");
    Scene scene;
    const std::string output = loadPrintingTo("mixed.obj", scene);
    EXPECT_EQ(output, "");
    EXPECT_GE(scene.meshes.size(), 2u);
    // Only the two proper triangles count; f 1 1 2 has a repeated corner and adds none.
    EXPECT_EQ(triangleCount(scene), 2u);
    expectDrawableMeshes(scene);
}

TEST_F(SceneLoaderTest, LargeMeshIsSplitSoThat16BitIndicesReachEveryVertex) {
    // A 300 by 300 grid: 90000 shared vertices, 178802 triangles.
    const int side = 300;
    std::ofstream obj("grid.obj");
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) obj << "v " << x << ' ' << y << " 0\n";
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            // Corners of one grid cell, counted from 1: at x = 0, y = 0 they are 1, 2, 301 and
            // 302, giving triangles 1 2 302 and 1 302 301.
            const int a = y * side + x + 1, b = a + 1, c = a + side, d = c + 1;
            obj << "f " << a << ' ' << b << ' ' << d << "\nf " << a << ' ' << d << ' ' << c << '\n';
        }
    }
    // Flushes the rest of the text, without which the loader could read a cut-off file.
    obj.close();

    Scene scene;
    loadScene("grid.obj", scene);
    EXPECT_GE(scene.meshes.size(), 2u);
    size_t vertices = 0;
    for (const Mesh* mesh : scene.meshes) {
        // A 16-bit index runs from 0 to 65535, so it reaches 65536 vertices, and 90000 need at
        // least two meshes.
        EXPECT_LE(mesh->positions.size(), 65536u);
        vertices += mesh->positions.size();
    }
    // Vertices shared across a split may be repeated, so the total can exceed 90000, while the
    // triangle count must match exactly.
    EXPECT_GE(vertices, 90000u);
    EXPECT_EQ(triangleCount(scene), 2u * (side - 1) * (side - 1));
    expectDrawableMeshes(scene);
}

}  // namespace
