#include "embedded_texture.h"

#define ILUT_USE_OPENGL
#include <IL/il.h>
#include <IL/ilut.h>

namespace {

// Decodes the image into the bound DevIL image.
bool decode(const aiTexture& image) {
    if (image.mHeight == 0)  // compressed: mWidth counts the bytes of the file image
        return ilLoadL(IL_TYPE_UNKNOWN, image.pcData, image.mWidth);
    return ilTexImage(image.mWidth, image.mHeight, 1, 4, IL_BGRA, IL_UNSIGNED_BYTE, image.pcData);
}

}  // namespace

GLuint loadEmbeddedTexture(const aiTexture& image) {
    const ILuint decoded = ilGenImage();
    ilBindImage(decoded);
    const GLuint texture = decode(image) ? ilutGLBindTexImage() : 0;
    ilDeleteImage(decoded);
    if (texture == 0) return 0;
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}
