// The viewer's model in each format it reads, written by make_models as one textured box: every
// format loads as the same box as the 3DS version, with its texture where the format has one
// (inside the file for GLB), a model under another format's extension is read by its content,
// and a damaged file is refused with one line.

#include <GL/glew.h>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "embedded_texture.h"
#include "scene.h"
#include "scene_bounds.h"
#include "scene_renderer.h"
#include "support/gl_window.h"
#include "support/tool_run.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBoxTriangles = 12;
// Text formats print coordinates to six or more significant digits.
constexpr float kBoundsTolerance = 1e-5f;

std::string loadPrintingTo(const std::string& fileName, Scene& scene) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    loadScene(fileName.c_str(), scene);
    return testing::internal::GetCapturedStdout();
}

size_t triangleCount(const Scene& scene) {
    size_t triangles = 0;
    for (const Mesh* mesh : scene.meshes) triangles += mesh->indices.size() / 3;
    return triangles;
}

const Material* texturedMaterial(const Scene& scene) {
    for (const Material* material : scene.materials)
        if (material->texturePath) return material;
    return nullptr;
}

// The texels of a GL texture's full-size level, as BGR.
cv::Mat textureImage(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    cv::Mat image(height, width, CV_8UC3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, image.data);
    return image;
}

// Where the renderer draws the scene, seen from above one corner of the box in the viewer's
// 640 by 360 window, as a mask.
cv::Mat drawnSilhouette(SceneRenderer& renderer, const Scene& scene) {
    renderer.scene = scene;
    glClearColor(0.0f, 0.0f, 0.25f, 1.0f);  // a dark blue no face of the box is shaded
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const glm::mat4 view = glm::lookAt(glm::vec3(0.0f, -2.0f, 2.5f), glm::vec3(1.5f, 0.25f, 0.25f),
                                       glm::vec3(0.0f, 0.0f, 1.0f));
    renderer.draw(view, glm::perspective(0.8f, 640.0f / 360.0f, 0.1f, 20.0f));
    glFinish();
    cv::Mat window(360, 640, CV_8UC3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 640, 360, GL_BGR, GL_UNSIGNED_BYTE, window.data);
    cv::Mat background;
    cv::inRange(window, cv::Scalar(64, 0, 0), cv::Scalar(64, 0, 0), background);
    return background == 0;
}

void expectSameBounds(const SceneBounds& actual, const SceneBounds& expected) {
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(actual.min[axis], expected.min[axis], kBoundsTolerance) << "axis " << axis;
        EXPECT_NEAR(actual.max[axis], expected.max[axis], kBoundsTolerance) << "axis " << axis;
    }
}

// The models are written once, into a directory of their own, by the built make_models.
class ModelFormats : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "model-formats-XXXXXX").string();
        directory_ = mkdtemp(pattern.data());
        made_ = runTool(MAKE_MODELS_PATH, {directory_.string()});
    }
    static void TearDownTestSuite() { fs::remove_all(directory_); }
    void SetUp() override {
        ensureGlWindow();
        ASSERT_EQ(made_.status, 0) << made_.err;
        loadScene(path("box.3ds").c_str(), reference_);
        ASSERT_EQ(triangleCount(reference_), kBoxTriangles);
    }

    static std::string path(const std::string& name) { return (directory_ / name).string(); }

    Scene reference_;  // the 3DS version, which the viewer's own rabbit uses

  private:
    static inline fs::path directory_;
    static inline ToolResult made_;
};

TEST_F(ModelFormats, EachLoadsAsTheSameBoxWithItsTexture) {
    struct Case {
        const char* file;
        std::optional<std::string> texturePath;  // none for a flat colour
    };
    const Case cases[] = {
        {"box.obj", path("box.png")},
        {"box.gltf", path("box.png")},
        {"box.glb", "*0"},
        {"box.dae", path("box.png")},
        {"box.3ds", path("box.png")},
        {"box.ply", {}},
        {"box.stl", {}},
    };
    const cv::Mat expectedTexels = textureImage(texturedMaterial(reference_)->texture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Scene scene;
        EXPECT_EQ(loadPrintingTo(path(c.file), scene), "");
        EXPECT_EQ(triangleCount(scene), kBoxTriangles);
        expectSameBounds(sceneBounds(scene), sceneBounds(reference_));
        const Material* material = texturedMaterial(scene);
        ASSERT_EQ(material != nullptr, c.texturePath.has_value());
        if (!material) continue;
        EXPECT_EQ(material->texturePath, c.texturePath);
        ASSERT_NE(material->texture, 0u) << *material->texturePath;
        const cv::Mat texels = textureImage(material->texture);
        ASSERT_EQ(texels.size(), expectedTexels.size());
        EXPECT_EQ(cv::norm(texels, expectedTexels, cv::NORM_INF), 0.0);
    }
}

TEST_F(ModelFormats, EachDrawsTheSameSilhouetteAsThe3dsVersion) {
    const fs::path models = fs::current_path();
    ASSERT_EQ(chdir(RUNTIME_DATA_DIR), 0);  // the renderer reads its shaders from there
    SceneRenderer renderer;
    renderer.init();
    const cv::Mat expected = drawnSilhouette(renderer, reference_);
    EXPECT_GT(cv::countNonZero(expected), 640 * 360 / 20) << "the box fills part of the window";
    for (const char* file : {"box.obj", "box.gltf", "box.glb", "box.dae", "box.ply", "box.stl"}) {
        SCOPED_TRACE(file);
        Scene scene;
        loadScene(path(file).c_str(), scene);
        EXPECT_EQ(cv::countNonZero(drawnSilhouette(renderer, scene) != expected), 0);
    }
    renderer.scene = Scene();
    fs::current_path(models);
}

TEST_F(ModelFormats, ModelUnderAnotherFormatsExtensionIsReadByItsContent) {
    // The extension's importer refuses each of these.
    const std::pair<const char*, const char*> cases[] = {
        {"box.obj", "obj-saved-as.3DS"},
        {"box.ply", "ply-saved-as.stl"},
        {"box.dae", "dae-saved-as.obj"},
    };
    for (const auto& [source, file] : cases) {
        SCOPED_TRACE(file);
        fs::copy_file(path(source), path(file));
        Scene scene;
        EXPECT_EQ(loadPrintingTo(path(file), scene), "");
        EXPECT_EQ(triangleCount(scene), kBoxTriangles);
        expectSameBounds(sceneBounds(scene), sceneBounds(reference_));
    }
}

TEST_F(ModelFormats, TruncatedFileIsRefusedWithOneLineNamingIt) {
    for (const char* file : {"box.glb", "box.3ds"}) {
        SCOPED_TRACE(file);
        const std::string truncated = path(std::string("truncated-") + file);
        fs::copy_file(path(file), truncated);
        fs::resize_file(truncated, fs::file_size(truncated) / 2);
        Scene scene;
        const std::string output = loadPrintingTo(truncated, scene);
        const std::string head = "Failed to load scene file: " + truncated + ", error:\n ";
        ASSERT_EQ(output.substr(0, head.size()), head) << output;
        const std::string error = output.substr(head.size());
        EXPECT_GT(error.size(), 1u) << "the importer's error text";
        EXPECT_EQ(error.find('\n'), error.size() - 1) << output;
        EXPECT_TRUE(scene.meshes.empty());
        EXPECT_TRUE(scene.materials.empty());
    }
}

// Formats such as Quake's keep raw texels rather than a file image; those load as they are.
TEST_F(ModelFormats, RawEmbeddedTexelsLoadAsTheyAre) {
    aiTexel texels[4] = {{10, 20, 30, 255},
                         {40, 50, 60, 255},
                         {70, 80, 90, 255},
                         {100, 110, 120, 255}};  // blue, green, red, alpha
    aiTexture raw;
    raw.mWidth = 2;
    raw.mHeight = 2;
    raw.pcData = texels;
    const GLuint texture = loadEmbeddedTexture(raw);
    raw.pcData = nullptr;  // the texels are not the texture's to delete
    ASSERT_NE(texture, 0u);
    const cv::Mat image = textureImage(texture);
    ASSERT_EQ(image.size(), cv::Size(2, 2));
    std::vector<cv::Vec3b> read(image.begin<cv::Vec3b>(), image.end<cv::Vec3b>());
    std::sort(read.begin(), read.end(), [](const cv::Vec3b& a, const cv::Vec3b& b) {
        return a[0] < b[0];
    });  // DevIL may turn the rows over; the texels stay what they were
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read[i], cv::Vec3b(texels[i].b, texels[i].g, texels[i].r)) << i;
    glDeleteTextures(1, &texture);
}

}  // namespace
