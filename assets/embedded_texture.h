#pragma once

#include <GL/glew.h>

#include <assimp/texture.h>

// Loads an image held inside a model file (a compressed file image, such as the PNG in a GLB,
// or raw BGRA texels) into a new mipmapped 2D texture, left bound; 0 when it cannot be read.
GLuint loadEmbeddedTexture(const aiTexture& image);
