// Any bytes as a model file, of a format picked by the first byte, through loadScene and all it
// builds (meshes in GPU buffers, materials with textures) in a real GL context; everything one
// run builds is freed again, so that memory stays flat. Needs a DISPLAY (scripts/fuzz.sh runs
// it under a virtual X server).
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_check.h"
#include "input_file.h"
#include "scene.h"
#include "support/gl_window.h"

// Debian's importer checks its own invariants and aborts when one fails (in its triangulation,
// for one, on a broken PLY face). Those are the importer's faults, not ours: this replacement of
// its handler, which the library calls through the dynamic linker, makes them failed imports
// (it catches everything at its entry points), so that fuzzing goes on to reach our code.
namespace Assimp {
void aiAssertViolation(const char* expression, const char* file, int line) {
    throw std::runtime_error(std::string(file) + ":" + std::to_string(line) + ": " + expression);
}
}  // namespace Assimp

namespace {

// Formats the importer reads that a model for the viewer may come in. Not PLY: the importer's
// PLY reader aborts, faults and loops forever on broken headers within seconds of fuzzing,
// which would keep the search from our code.
const char* const kEndings[] = {".3ds", ".obj", ".stl", ".off"};

// A texture and a material library beside the model, for models that name them.
void writeNeighbours() {
    // A 2 by 2 grey binary PGM, which the image library reads as it reads the viewer's textures.
    const std::string texture = "P5 2 2 255\n\x40\x80\xc0\xff";
    writeInputFile("t.pgm", reinterpret_cast<const uint8_t*>(texture.data()), texture.size());
    const std::string library = "newmtl m\nKd 0.2 0.4 0.6\nKs 0.5 0.5 0.5\nmap_Kd t.pgm\n";
    writeInputFile("m.mtl", reinterpret_cast<const uint8_t*>(library.data()), library.size());
}

void checkMesh(const Mesh& mesh) {
    FUZZ_CHECK(mesh.indices.size() % 3 == 0);
    FUZZ_CHECK(mesh.normals.size() == mesh.positions.size());
    FUZZ_CHECK(mesh.tangents.size() == mesh.positions.size());
    FUZZ_CHECK(mesh.texCoords.size() == 2 * mesh.positions.size());
    for (uint16_t index : mesh.indices) FUZZ_CHECK(index < mesh.positions.size());
    FUZZ_CHECK((mesh.indexBuffer != 0) == !mesh.indices.empty());
}

void release(Scene& scene) {
    for (Mesh* mesh : scene.meshes) delete mesh;  // with its buffers
    for (Material* material : scene.materials) {
        if (material->texture != 0) glDeleteTextures(1, &material->texture);
        delete material;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ensureGlWindow();
    writeNeighbours();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* ending = kEndings[data[0] % (sizeof kEndings / sizeof kEndings[0])];
    const std::string path = writeInputFile(std::string("model") + ending, data + 1, size - 1);
    while (glGetError() != GL_NO_ERROR) {
    }
    Scene scene;
    loadScene(path.c_str(), scene);
    for (const Mesh* mesh : scene.meshes) {
        checkMesh(*mesh);
        FUZZ_CHECK(mesh->getMaterialIndex() >= 0 &&
                   mesh->getMaterialIndex() < static_cast<int>(scene.materials.size()));
    }
    FUZZ_CHECK(glGetError() == GL_NO_ERROR);
    release(scene);
    return 0;
}
