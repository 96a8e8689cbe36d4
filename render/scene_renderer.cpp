#include <GL/glew.h>

#include "scene_renderer.h"

#include "front_faces.h"
#include "solid_view.h"

#define ILUT_USE_OPENGL
#include <IL/il.h>
#include <IL/ilut.h>

#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

namespace {

// A mesh without a material, or with an index past the scene's list, takes the default one.
const Material& materialOf(const Mesh& mesh, const Scene& scene, const Material& fallback) {
    const int index = mesh.getMaterialIndex();
    if (index < 0 || index >= static_cast<int>(scene.materials.size())) return fallback;
    return *scene.materials[index];
}

PhongUniforms findUniforms(GLuint program) {
    PhongUniforms u;
    u.projection = glGetUniformLocation(program, "projection_matrix");
    u.view = glGetUniformLocation(program, "view_matrix");
    u.viewIT = glGetUniformLocation(program, "viewIT_matrix");
    u.light = glGetUniformLocation(program, "light");
    u.glossiness = glGetUniformLocation(program, "glossiness");
    u.surfaceColor = glGetUniformLocation(program, "surfaceColor");
    u.colorTexture = glGetUniformLocation(program, "color_texture");
    return u;
}

// Binds texture on the given unit and points the sampler there. Each mesh takes its own unit,
// so one draw's textures stay bound side by side.
void bindTexture(GLint sampler, int unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(sampler, unit);
}

glm::vec3 toGlm(const Vector3& v) { return {v.x, v.y, v.z}; }

// The back of a solid can be left out where front faces hide it all: with the winding its
// outward faces show known, and the viewer outside it.
bool backCanGo(const Mesh& mesh, const std::optional<GLenum>& winding,
               const glm::mat4& modelToClip) {
    return winding && mesh.solid &&
           beyondNearPlane(toGlm(mesh.lowCorner), toGlm(mesh.highCorner), modelToClip);
}

// How far, in pixels, the GL may put a vertex from where the renderer computes it: a step of
// its sub-pixel grid (twice the rounding to it) and a thousandth of a pixel for its float
// transform rounding otherwise than this one, a few ten-thousandths in a 640-pixel window.
float positionSlack() {
    GLint subpixelBits = 0;
    glGetIntegerv(GL_SUBPIXEL_BITS, &subpixelBits);
    return std::ldexp(1.0f, -subpixelBits) + 1e-3f;
}

}  // namespace

void SceneRenderer::init(const RendererFiles& files) {
    // A name's position in this list is its attribute location, matching the mesh's streams.
    static const char* const inAttributes[] = {"position", "normal", "texCoord", "tangents"};
    const NameList inAttributesV(inAttributes, 4);
    program =
        new ShaderProgram(files.vertexShader, files.fragmentShader, inAttributesV, "", NameList());
    std::string defaultTextureFile = files.defaultTexture;
    defaultTexture = ilutGLLoadImage(defaultTextureFile.data());

    uniforms = findUniforms(program->getProgram());
    // One light for every draw: the program keeps it from here on.
    const glm::vec4 lightPos(0.0f, 1.0f, 1.0f, 0.0f);
    program->use();
    glUniform4fv(uniforms.light, 1, glm::value_ptr(lightPos));
    program->unuse();
}

void SceneRenderer::draw(const glm::mat4& view, const glm::mat4& projection) {
    draw(scene, view, projection);
}

void SceneRenderer::draw(const Scene& model, const glm::mat4& view, const glm::mat4& projection) {
    program->use();
    glUniformMatrix4fv(uniforms.projection, 1, GL_FALSE, glm::value_ptr(projection));
    glUniformMatrix4fv(uniforms.view, 1, GL_FALSE, glm::value_ptr(view));
    // Normals follow the inverse transpose, so they stay perpendicular under scaling.
    const glm::mat4 viewIT = glm::transpose(glm::inverse(view));
    glUniformMatrix4fv(uniforms.viewIT, 1, GL_FALSE, glm::value_ptr(viewIT));

    // Each back face left out is a triangle less for the GL to shade, set up and rasterise.
    const std::optional<GLenum> winding = outwardWinding(view, projection);
    const glm::mat4 modelToClip = projection * view;
    GLint viewportBox[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewportBox);
    const glm::vec2 viewport(viewportBox[2], viewportBox[3]);
    const float slack = positionSlack();

    int unit = 0;
    for (Mesh* mesh : model.meshes) {
        const Material& material = materialOf(*mesh, model, defaultMaterial);
        glUniform1f(uniforms.glossiness, material.glossiness);
        glUniform3fv(uniforms.surfaceColor, 1, &material.color.x);
        // A textured material whose image failed to load keeps its texture 0.
        bindTexture(uniforms.colorTexture, unit++,
                    material.texturePath ? material.texture : defaultTexture);
        if (backCanGo(*mesh, winding, modelToClip))
            mesh->draw(trianglesThatMayShow(mesh->positions, mesh->indices, mesh->neighbours,
                                            modelToClip, viewport, *winding, slack));
        else
            mesh->draw();
    }
    program->unuse();
}
