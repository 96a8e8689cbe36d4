/*
 * Builds real shader programs in a GL context and checks them by asking GL itself: locations,
 * attached shaders, uniform values and texture units are read back with GL queries. Build problems
 * are printed to standard output, so each program is constructed through a helper that captures
 * it, and a clean build must print nothing. The base fixture asks for a GL window first and gives
 * each test a scratch directory for shader sources; the derived one adds a program that is built
 * and in use. Each test or fixture that builds a program calls deleteProgram and then delete on
 * it.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shader_program.h"
#include "support/gl_window.h"

namespace fs = std::filesystem;

namespace {

const std::string phongVertex = std::string(RUNTIME_DATA_DIR) + "/Phong.v";
const std::string phongFragment = std::string(RUNTIME_DATA_DIR) + "/Phong.f";

// A uniform of every type the setters handle, and three samplers for the texture units.
const char* const settersVertex = R"(#version 120
attribute vec3 position;
uniform float f;
uniform int i;
uniform vec2 v2;
uniform vec3 v3;
uniform vec4 v4;
uniform mat3 m3;
uniform mat4 m4[2];
varying vec4 value;
void main() {
    value = vec4(f + float(i) + v2.x + v2.y, v3) + v4 + m4[0] * m4[1] * vec4(m3 * v3, 1.0);
    gl_Position = vec4(position, 1.0) + value;
}
)";
// As in the vertex source above, each uniform feeds the output. A linker may drop one that does
// not, and its location would then be -1 with nothing to read back.
const char* const settersFragment = R"(#version 120
uniform sampler2D first;
uniform sampler2D second;
uniform sampler2D third;
varying vec4 value;
void main() {
    vec2 at = vec2(0.5);
    gl_FragColor = value + texture2D(first, at) + texture2D(second, at) + texture2D(third, at);
}
)";

// The fragment shader never reads fed; it exists to be captured by transform feedback.
const char* const passVertex = R"(#version 150
in vec3 position;
out float fed;
void main() {
    fed = position.x;
    gl_Position = vec4(position, 1.0);
}
)";
// Re-emits the triangle but does not pass fed on. Feedback captures outputs of the last stage
// before rasterising, so fed can only be captured in a program without this shader.
const char* const passGeometry = R"(#version 150
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main() {
    for (int k = 0; k < 3; ++k) {
        gl_Position = gl_in[k].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
)";
const char* const passFragment = R"(#version 150
out vec4 color;
void main() { color = vec4(1.0); }
)";

const char* const brokenVertex = "#version 120\nvoid main() { gl_Position = undeclared; }\n";

class ShaderProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureGlWindow();
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/shader_program_test.XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override {
        // GL keeps a program flagged for deletion alive while it is current. Unbinding lets it go
        // and leaves the next test with no program in use.
        glUseProgram(0);
        fs::remove_all(dir);
    }

    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before a caller hands the path to ShaderProgram.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string dir;
};

// Whatever ShaderProgram prints to standard output while building.
std::string buildCapturingOutput(ShaderProgram*& program, const std::string& vertexFile,
                                 const std::string& fragmentFile, NameList attributes = NameList(),
                                 const std::string& geometryFile = "",
                                 NameList varyings = NameList()) {
    // Capturing redirects the descriptor under stdout, so text still buffered from earlier would
    // otherwise land in the capture and be taken for the program's.
    fflush(stdout);
    testing::internal::CaptureStdout();
    // The caller owns the object left in program.
    program = new ShaderProgram(vertexFile, fragmentFile, attributes, geometryFile, varyings);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The line the driver's verdict on this source calls for: empty when it compiles.
std::string compileLine(const std::string& fileName, const std::string& source, GLenum type) {
    const GLuint shader = glCreateShader(type);
    const GLchar* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // Read before the shader is deleted, since the log goes with it. The wording is the driver's
    // own, so tests compare against this line and not a fixed text.
    const std::string log = ShaderProgram::getShaderInfoLog(shader);
    glDeleteShader(shader);
    if (compiled) return "";
    return "Error: failed to compile shader: " + fileName + " \n " + log + "\n";
}

GLint attachedShaders(GLuint program) {
    // GL leaves the output untouched when a query fails, so -1 cannot be mistaken for a real
    // count.
    GLint count = -1;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    return count;
}

GLint samplerUnit(GLuint program, const char* name) {
    GLint unit = -1;
    // A sampler uniform holds the index of a texture unit, not a texture name. An unknown name has
    // location -1, the query fails and unit stays -1.
    glGetUniformiv(program, glGetUniformLocation(program, name), &unit);
    return unit;
}

GLuint boundTexture(int unit) {
    // The binding query reports on the active unit only, so this call changes the active unit as a
    // side effect. Read GL_ACTIVE_TEXTURE before calling it.
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint texture = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    return texture;
}

}  // namespace

TEST_F(ShaderProgramTest, AttributeLocationsFollowListOrder) {
    // The same names in two opposite orders: locations the linker picked by itself could match one
    // of them by luck, but not both.
    const std::vector<std::vector<const char*>> orders = {
        {"position", "normal", "texCoord", "tangents"},
        {"tangents", "texCoord", "normal", "position"},
    };
    for (const auto& names : orders) {
        ShaderProgram* program = nullptr;
        const NameList attributes(names.data(), static_cast<int>(names.size()));
        EXPECT_EQ(buildCapturingOutput(program, phongVertex, phongFragment, attributes), "");
        for (int location = 0; location < 4; ++location)
            EXPECT_EQ(glGetAttribLocation(program->getProgram(), names[location]), location)
                << names[location];
        program->deleteProgram();
        delete program;
    }
}

TEST_F(ShaderProgramTest, StagesAndFeedbackVaryings) {
    const std::string vertex = write("pass.v", passVertex);
    const std::string fragment = write("pass.f", passFragment);
    const std::string geometry = write("pass.g", passGeometry);
    const char* const fed[] = {"fed"};
    struct Case {
        std::string geometryFile;
        NameList varyings;
        GLint shaders, feedbackVaryings;
    };
    for (const Case& c : {Case{"", NameList(), 2, 0}, Case{geometry, NameList(), 3, 0},
                          Case{"", NameList(fed, 1), 2, 1}}) {
        ShaderProgram* program = nullptr;
        EXPECT_EQ(
            buildCapturingOutput(program, vertex, fragment, NameList(), c.geometryFile, c.varyings),
            "");
        // The shaders were deleted after linking but stay attached until the program goes.
        EXPECT_EQ(attachedShaders(program->getProgram()), c.shaders) << c.geometryFile;
        GLint varyings = -1, mode = -1;
        glGetProgramiv(program->getProgram(), GL_TRANSFORM_FEEDBACK_VARYINGS, &varyings);
        glGetProgramiv(program->getProgram(), GL_TRANSFORM_FEEDBACK_BUFFER_MODE, &mode);
        EXPECT_EQ(varyings, c.feedbackVaryings);
        // The buffer mode only matters for a program that has varyings to capture.
        if (c.feedbackVaryings) {
            EXPECT_EQ(mode, GL_SEPARATE_ATTRIBS);
        }
        program->deleteProgram();
        delete program;
    }
}

TEST_F(ShaderProgramTest, ProblemsArePrintedAndBuildingGoesOn) {
    const std::string missing = dir + "/absent.v";
    const std::string broken = write("broken.v", brokenVertex);
    struct Case {
        std::string vertexFile, openLine, compile;
    };
    const Case cases[] = {
        // A file that cannot be opened is compiled from empty text.
        {missing, "Error: can't open file: " + missing + "\n",
         compileLine(missing, "", GL_VERTEX_SHADER)},
        {broken, "", compileLine(broken, brokenVertex, GL_VERTEX_SHADER)},
    };
    // Had the source compiled, compile would be empty and the case would no longer test the
    // compile message.
    EXPECT_NE(cases[1].compile, "") << "the broken source must fail to compile";
    for (const Case& c : cases) {
        ShaderProgram* program = nullptr;
        const std::string output = buildCapturingOutput(program, c.vertexFile, phongFragment);
        ASSERT_NE(program->getProgram(), 0u);
        const std::string linkLine = "Error: can't link shader:\n " +
                                     ShaderProgram::getProgramInfoLog(program->getProgram()) + "\n";
        // The order is part of the check: the open error, then the compile error, then the link
        // error, with nothing between or after.
        EXPECT_EQ(output, c.openLine + c.compile + linkLine);
        EXPECT_EQ(attachedShaders(program->getProgram()), 2);
        program->deleteProgram();
        delete program;
    }
}

class ShaderProgramSettersTest : public ShaderProgramTest {
  protected:
    void SetUp() override {
        ShaderProgramTest::SetUp();
        EXPECT_EQ(buildCapturingOutput(program, write("setters.v", settersVertex),
                                       write("setters.f", settersFragment)),
                  "");
        // GL sets uniforms on the current program, so this must come before a test calls a setter.
        program->use();
    }
    void TearDown() override {
        program->deleteProgram();
        delete program;
        ShaderProgramTest::TearDown();
    }

    std::vector<float> readFloats(const char* name, size_t count) {
        std::vector<float> values(count, -1.0f);
        // GL writes as many floats as the uniform holds, whatever the vector's size, so count must
        // cover it: 9 for a mat3, 16 for one element of a mat4 array.
        glGetUniformfv(program->getProgram(), glGetUniformLocation(program->getProgram(), name),
                       values.data());
        return values;
    }

    ShaderProgram* program = nullptr;
};

TEST_F(ShaderProgramSettersTest, ValuesReachTheCurrentProgram) {
    const std::vector<float> v2 = {1.5f, -2.0f};
    const std::vector<float> v3 = {0.25f, 0.5f, 0.75f};
    const std::vector<float> v4 = {1, 2, 3, 4};
    std::vector<float> m3(9), m4(32);
    for (size_t k = 0; k < m3.size(); ++k) m3[k] = 10.0f + k;  // unsymmetric: no transposing
    // Two matrices in a row: 100 to 115 belong to m4[0] and 116 to 131 to m4[1], so swapped or
    // repeated elements would show.
    for (size_t k = 0; k < m4.size(); ++k) m4[k] = 100.0f + k;

    program->setFloat("f", 0.125f);
    program->setInt("i", -7);
    program->setVec2("v2", v2.data());
    program->setVec3("v3", v3.data());
    program->setVec4("v4", v4.data());
    program->setMat3("m3", m3.data());
    program->setMat4("m4", m4.data(), 2);
    program->setFloat("no_such_uniform", 1.0f);  // location -1: ignored by GL

    EXPECT_EQ(readFloats("f", 1), std::vector<float>{0.125f});
    GLint i = 0;
    glGetUniformiv(program->getProgram(), glGetUniformLocation(program->getProgram(), "i"), &i);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(readFloats("v2", 2), v2);
    EXPECT_EQ(readFloats("v3", 3), v3);
    EXPECT_EQ(readFloats("v4", 4), v4);
    EXPECT_EQ(readFloats("m3", 9), m3);
    EXPECT_EQ(readFloats("m4[0]", 16), std::vector<float>(m4.begin(), m4.begin() + 16));
    EXPECT_EQ(readFloats("m4[1]", 16), std::vector<float>(m4.begin() + 16, m4.end()));
    // Covers the calls above too, including the setter given an unknown name.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderProgramSettersTest, EachTextureTakesTheNextUnitUntilTheNextUse) {
    GLuint textures[3];
    glGenTextures(3, textures);
    const char* const samplers[] = {"first", "second", "third"};
    for (int unit = 0; unit < 3; ++unit) program->setTexture(samplers[unit], textures[unit]);

    GLint active = 0;
    // Must be read before boundTexture below switches units.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE2);
    for (int unit = 0; unit < 3; ++unit) {
        EXPECT_EQ(samplerUnit(program->getProgram(), samplers[unit]), unit);
        EXPECT_EQ(boundTexture(unit), textures[unit]);
    }

    // Using the program again starts the units over: third, which had unit 2, now gets unit 0.
    program->use();
    program->setTexture("third", textures[0]);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(samplerUnit(program->getProgram(), "third"), 0);
    EXPECT_EQ(boundTexture(0), textures[0]);
    // Deleting a bound texture also resets its bindings in the current context to 0.
    glDeleteTextures(3, textures);
}
