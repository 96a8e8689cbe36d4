/*
 * Checks what Material::loadTexture does to OpenGL's state: the texture it makes from an image,
 * and that it leaves the bound texture alone when there is no image to load. The helpers query
 * whatever is bound to GL_TEXTURE_2D, so their answers depend on the binding at that moment. They
 * start from -1, which stays if a query fails and matches no expected value. GLEW's header has to
 * come before other OpenGL headers.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "material.h"
#include "support/gl_window.h"
#include "support/test_video.h"

namespace {

GLint boundTexture() {
    GLint texture = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    return texture;
}

GLint textureParameter(GLenum parameter) {
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

GLint levelWidth(GLint level) {
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    return width;
}

class MaterialTest : public testing::Test {
  protected:
    void SetUp() override { ensureGlWindow(); }
};

TEST_F(MaterialTest, NewMaterialIsWhiteAndUntextured) {
    const Material material;
    EXPECT_EQ(material.color.x, 1.0f);
    EXPECT_EQ(material.color.y, 1.0f);
    EXPECT_EQ(material.color.z, 1.0f);
    EXPECT_EQ(material.glossiness, 0.0f);
    EXPECT_EQ(material.name, "default");
    EXPECT_FALSE(material.texturePath);
    EXPECT_EQ(material.texture, 0u);
}

TEST_F(MaterialTest, TextureGetsFullMipmapChainAndTrilinearFiltering) {
    const TempPath image(".png");
    cv::imwrite(image.str(), cv::Mat(256, 256, CV_8UC3, cv::Scalar(40, 120, 200)));
    Material material;
    material.texturePath = image.str();
    material.loadTexture();

    ASSERT_NE(material.texture, 0u);
    // The queries below read the bound texture, so they describe this material only if loadTexture
    // leaves its own bound.
    EXPECT_EQ(boundTexture(), static_cast<GLint>(material.texture));
    EXPECT_EQ(levelWidth(0), 256);
    // Halving 256 eight times gives 1, so level 8 is the last of a full chain; a level never
    // defined would report 0.
    EXPECT_EQ(levelWidth(8), 1);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST_F(MaterialTest, WithoutPathTouchesNoTexture) {
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    // GL_NEAREST is neither OpenGL's default nor what loadTexture sets, so a stray change to this
    // texture would show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);

    Material material;
    material.loadTexture();

    EXPECT_EQ(material.texture, 0u);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(other));
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    glDeleteTextures(1, &other);
}

TEST_F(MaterialTest, MissingImageLeavesTextureZeroAndKeepsPath) {
    Material material;
    material.texturePath = "/nonexistent/fur.png";
    material.loadTexture();
    EXPECT_EQ(material.texture, 0u);
    EXPECT_EQ(material.texturePath, "/nonexistent/fur.png");
}

TEST_F(MaterialTest, MissingImageTouchesNoTexture) {
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Each call returns and clears one recorded error, so looping empties what earlier code left
    // and the check below concerns loadTexture alone.
    while (glGetError() != GL_NO_ERROR) {
    }

    Material material;
    material.texturePath = "/nonexistent/fur.png";
    material.loadTexture();

    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(boundTexture(), static_cast<GLint>(other));
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    glDeleteTextures(1, &other);
}

}  // namespace
