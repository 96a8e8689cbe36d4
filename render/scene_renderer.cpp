#include <GL/glew.h>

#include "scene_renderer.h"

#define ILUT_USE_OPENGL
#include <IL/il.h>
#include <IL/ilut.h>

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

}  // namespace

void SceneRenderer::init(const RendererFiles& files) {
    // A name's position in this list is its attribute location, matching the mesh's streams.
    static const char* const inAttributes[] = {"position", "normal", "texCoord", "tangents"};
    const NameList inAttributesV(inAttributes, 4);
    program =
        new ShaderProgram(files.vertexShader, files.fragmentShader, inAttributesV, "", NameList());
    std::string defaultTextureFile = files.defaultTexture;
    defaultTexture = ilutGLLoadImage(defaultTextureFile.data());
}

void SceneRenderer::draw(const glm::mat4& view, const glm::mat4& projection) {
    program->use();
    program->setMat4("projection_matrix", glm::value_ptr(projection));
    program->setMat4("view_matrix", glm::value_ptr(view));
    // Normals follow the inverse transpose, so they stay perpendicular under scaling.
    const glm::mat4 viewIT = glm::transpose(glm::inverse(view));
    program->setMat4("viewIT_matrix", glm::value_ptr(viewIT));
    const glm::vec4 lightPos(0.0f, 1.0f, 1.0f, 0.0f);
    program->setVec4("light", glm::value_ptr(lightPos));

    for (Mesh* mesh : scene.meshes) {
        const Material& material = materialOf(*mesh, scene, defaultMaterial);
        program->setFloat("glossiness", material.glossiness);
        program->setVec3("surfaceColor", &material.color.x);
        // A textured material whose image failed to load keeps its texture 0.
        program->setTexture("color_texture",
                            material.texturePath ? material.texture : defaultTexture);
        mesh->draw();
    }
    program->unuse();
}
