#pragma once

#include <GL/glew.h>

#include <optional>
#include <string>

#include "vector3.h"

// Surface colour, glossiness and an optional colour texture of the meshes that use it.
class Material {
  public:
    Vector3 color{1.0f, 1.0f, 1.0f};
    float glossiness = 0.0f;
    std::string name = "default";
    // Set means textured, even when the image could not be loaded (texture then stays 0).
    std::optional<std::string> texturePath;
    GLuint texture = 0;

    // Loads texturePath, when set, into texture.
    void loadTexture();
};

// Loads an image file into a new mipmapped 2D texture (0 when it cannot be read), left bound.
void loadTextureFile(const char* path, GLuint& texture);
