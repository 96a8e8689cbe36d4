/*
 * Turns shader source files into a linked GL program and sets its uniforms and textures by name.
 * The constructor compiles each stage, binds attribute locations, links and then drops the shader
 * objects, printing the GL's log when a compile or link fails. The setters act on whichever
 * program is current, so they belong between use() and unuse(). use() also restarts the count of
 * texture units that setTexture advances.
 */
#include <GL/glew.h>

#include "shader_program.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Shader and program logs are fetched the same way, through different GL entry points.
std::string readInfoLog(GLuint object, PFNGLGETSHADERIVPROC getParameter,
                        PFNGLGETSHADERINFOLOGPROC getLog) {
    // The reported length counts the terminating NUL, so a log of 10 characters gives 11, and the
    // string built below stops at that NUL.
    GLint logLength = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength <= 0) return "";
    GLsizei charsWritten = 0;
    std::vector<char> log(logLength, '\0');
    getLog(object, logLength, &charsWritten, log.data());
    return std::string(log.data());
}

}  // namespace

ShaderProgram::ShaderProgram(std::string vertexFile, std::string fragmentFile, NameList attributes,
                             std::string geometryFile, NameList varyings) {
    textureUnit = 0;
    GLuint vertexShader = 0, fragmentShader = 0, geometryShader = 0;
    compileShader(vertexFile, GL_VERTEX_SHADER, vertexShader);
    compileShader(fragmentFile, GL_FRAGMENT_SHADER, fragmentShader);
    // Without a geometry file geometryShader stays 0, the value the attach and delete steps below
    // test for.
    if (!geometryFile.empty()) compileShader(geometryFile, GL_GEOMETRY_SHADER, geometryShader);

    program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    if (geometryShader != 0) glAttachShader(program, geometryShader);

    // Locations must be bound before linking to take effect.
    for (int i = 0; i < attributes.count; ++i)
        glBindAttribLocation(program, i, attributes.names[i]);
    // Captured varyings take effect at linking too; GL_SEPARATE_ATTRIBS sends each one to its own
    // buffer binding.
    if (varyings.count != 0)
        glTransformFeedbackVaryings(program, varyings.count, varyings.names, GL_SEPARATE_ATTRIBS);

    glLinkProgram(program);
    GLint linked = -1;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0) printf("Error: can't link shader:\n %s\n", getProgramInfoLog(program).c_str());

    // The program keeps what it linked; the shader objects go away once it is deleted too.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    if (geometryShader != 0) glDeleteShader(geometryShader);
}

void ShaderProgram::compileShader(const std::string& fileName, GLenum type, GLuint& shader) {
    GLint compiled = -1;
    std::ifstream file(fileName, std::ios::in | std::ios::binary);
    if (!file) printf("Error: can't open file: %s\n", fileName.c_str());
    std::ostringstream text;
    text << file.rdbuf();
    const std::string source = text.str();

    // Handed over with its length, so the text needs no terminating NUL.
    const GLchar* shaderSource[1] = {source.data()};
    const GLint shaderSourceLength[1] = {static_cast<GLint>(source.size())};
    shader = glCreateShader(type);
    glShaderSource(shader, 1, shaderSource, shaderSourceLength);
    glCompileShader(shader);

    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == 0)
        printf("Error: failed to compile shader: %s \n %s\n", fileName.c_str(),
               getShaderInfoLog(shader).c_str());
}

std::string ShaderProgram::getProgramInfoLog(GLuint program) {
    return readInfoLog(program, glGetProgramiv, glGetProgramInfoLog);
}

std::string ShaderProgram::getShaderInfoLog(GLuint shader) {
    return readInfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

void ShaderProgram::use() {
    textureUnit = 0;
    glUseProgram(program);
}

void ShaderProgram::unuse() { glUseProgram(0); }

void ShaderProgram::deleteProgram() { glDeleteProgram(program); }

// A name the linked program does not use gives location -1, which glUniform ignores without an
// error, here and in the setters below.
void ShaderProgram::setFloat(const char* name, float value) {
    glUniform1f(glGetUniformLocation(program, name), value);
}

void ShaderProgram::setInt(const char* name, int value) {
    glUniform1i(glGetUniformLocation(program, name), value);
}

void ShaderProgram::setVec2(const char* name, const float* value) {
    glUniform2fv(glGetUniformLocation(program, name), 1, value);
}

void ShaderProgram::setVec3(const char* name, const float* value) {
    glUniform3fv(glGetUniformLocation(program, name), 1, value);
}

void ShaderProgram::setVec4(const char* name, const float* value) {
    glUniform4fv(glGetUniformLocation(program, name), 1, value);
}

// GL_FALSE means the nine floats are read column by column, as glm stores them.
void ShaderProgram::setMat3(const char* name, const float* value) {
    glUniformMatrix3fv(glGetUniformLocation(program, name), 1, GL_FALSE, value);
}

// value holds count matrices of 16 floats back to back, column by column; a count above 1 fills a
// uniform array.
void ShaderProgram::setMat4(const char* name, const float* value, int count) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), count, GL_FALSE, value);
}

// After use() the first call takes unit 0 and the second unit 1, so several textures stay bound
// for one draw. The sampler is given the unit's number, not the texture's name, and the last unit
// used stays active.
void ShaderProgram::setTexture(const char* name, GLuint texture) {
    const GLint location = glGetUniformLocation(program, name);
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(location, textureUnit);
    ++textureUnit;
}
