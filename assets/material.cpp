#include "material.h"

#define ILUT_USE_OPENGL
#include <IL/il.h>
#include <IL/ilut.h>

void Material::loadTexture() {
    if (texturePath) loadTextureFile(texturePath->c_str(), texture);
}

void loadTextureFile(const char* path, GLuint& texture) {
    // ILstring is a non-const char pointer in this DevIL; the path is only read.
    texture = ilutGLLoadImage(const_cast<ILstring>(path));
    // Nothing loaded, nothing bound for it: the texture bound before keeps its mipmaps and filters.
    if (texture == 0) return;
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}
