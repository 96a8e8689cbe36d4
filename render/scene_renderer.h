#pragma once

#include <GL/glew.h>

#include <glm/mat4x4.hpp>
#include <string>

#include "material.h"
#include "scene.h"
#include "shader_program.h"

// The files the renderer reads at start-up.
struct RendererFiles {
    std::string vertexShader = "Phong.v";
    std::string fragmentShader = "Phong.f";
    std::string defaultTexture = "white.bmp";
};

// Where the Phong program keeps its uniforms, looked up once when it is built: a lookup by
// name searches the program's list, and the viewer draws the model once per marker.
struct PhongUniforms {
    GLint projection = -1, view = -1, viewIT = -1, light = -1, glossiness = -1, surfaceColor = -1,
          colorTexture = -1;
};

// Holds the loaded model and draws it with the Phong program. The meshes stay in their GPU
// buffers and the light in the program; a draw sets only the matrices and each mesh's material.
class SceneRenderer {
  public:
    Scene scene;
    ShaderProgram* program = nullptr;
    Material defaultMaterial;  // for meshes without a usable material
    GLuint defaultTexture = 0;
    PhongUniforms uniforms;

    // Builds the program from "Phong.v" and "Phong.f" and loads "white.bmp", or the files named.
    void init(const RendererFiles& files = RendererFiles());
    // Draws every mesh of the scene under the given view and projection matrices.
    void draw(const glm::mat4& view, const glm::mat4& projection);
    // The same for another loaded model, with this renderer's program and defaults.
    void draw(const Scene& model, const glm::mat4& view, const glm::mat4& projection);
};
