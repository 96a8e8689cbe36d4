#pragma once

#include <GL/glew.h>

#include <string>

// A list of names handed to the shader program; it owns nothing.
struct NameList {
    const char* const* names = nullptr;
    int count = 0;

    NameList() = default;
    NameList(const char* const* names, int count) : names(names), count(count) {}
};

// A linked GLSL program built from source files. Problems are printed and never stop it: a
// program that failed to compile or link is still used.
class ShaderProgram {
  public:
    GLuint program = 0;
    int textureUnit = 0;  // the unit the next setTexture takes

    // attributes[i] is bound to location i; an empty geometryFile means no geometry stage.
    ShaderProgram(std::string vertexFile, std::string fragmentFile, NameList attributes,
                  std::string geometryFile, NameList varyings);
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void use();  // also restarts texture units at 0
    void unuse();
    GLuint getProgram() const { return program; }
    void deleteProgram();

    void setFloat(const char* name, float value);
    void setInt(const char* name, int value);
    void setVec2(const char* name, const float* value);
    void setVec3(const char* name, const float* value);
    void setVec4(const char* name, const float* value);
    void setMat3(const char* name, const float* value);
    void setMat4(const char* name, const float* value, int count = 1);
    // Binds texture on the next free unit and points the sampler at that unit.
    void setTexture(const char* name, GLuint texture);

    static void compileShader(const std::string& fileName, GLenum type, GLuint& shader);
    static std::string getProgramInfoLog(GLuint program);
    static std::string getShaderInfoLog(GLuint shader);
};
