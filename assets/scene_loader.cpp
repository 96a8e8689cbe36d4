#include <assimp/cimport.h>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "embedded_texture.h"
#include "scene.h"

namespace {

// Tangent space, joined vertices, triangles, smooth normals, split large meshes, bone limits,
// validation, cache locality, redundant materials, sort by primitive type, degenerates, invalid
// data, UV coordinates, instances, optimised meshes, debone.
constexpr unsigned int kImportFlags = 0x4379ECB;
// Vertex indices are 16-bit: larger meshes are split so that every index addresses its vertex.
constexpr int kMaxMeshVertices = 65536;

aiPropertyStore* importProperties() {
    aiPropertyStore* properties = aiCreatePropertyStore();
    aiSetImportPropertyInteger(properties, AI_CONFIG_PP_SLM_VERTEX_LIMIT, kMaxMeshVertices);
    return properties;
}

// The file's bytes, or nothing when it cannot be read.
std::string fileContent(const char* fileName) {
    std::ifstream file(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Imports by the file's extension and, when that fails, by its content alone: a model saved
// under another format's extension is still read when some importer recognises its bytes.
// Other files beside the model (an OBJ's MTL) are then looked for in the working directory.
// On failure error holds the importer's message for the extension's format.
const aiScene* importScene(const char* fileName, std::string& error) {
    aiPropertyStore* properties = importProperties();
    const aiScene* imported =
        aiImportFileExWithProperties(fileName, kImportFlags, nullptr, properties);
    if (!imported) {
        error = aiGetErrorString();
        const std::string content = fileContent(fileName);
        if (!content.empty())
            imported = aiImportFileFromMemoryWithProperties(content.data(),
                                                            static_cast<unsigned>(content.size()),
                                                            kImportFlags, "", properties);
    }
    aiReleasePropertyStore(properties);
    return imported;
}

// aiVector3D is three packed floats, so the importer's arrays are flat float arrays.
static_assert(sizeof(aiVector3D) == 3 * sizeof(float), "aiVector3D must pack as three floats");
const float* flat(const aiVector3D* vectors) { return reinterpret_cast<const float*>(vectors); }

Mesh* makeMesh(const aiMesh& source) {
    // Point and line faces, which the importer may leave behind, are not drawn.
    std::vector<uint16_t> indices;
    indices.reserve(3 * source.mNumFaces);
    for (unsigned int k = 0; k < source.mNumFaces; ++k) {
        const aiFace& face = source.mFaces[k];
        if (face.mNumIndices < 3) continue;
        for (unsigned int corner = 0; corner < 3; ++corner)
            indices.push_back(static_cast<uint16_t>(face.mIndices[corner]));
    }

    std::vector<float> texCoords;
    if (source.mTextureCoords[0]) {
        texCoords.reserve(2 * source.mNumVertices);
        for (unsigned int i = 0; i < source.mNumVertices; ++i)
            texCoords.insert(texCoords.end(),
                             {source.mTextureCoords[0][i].x, source.mTextureCoords[0][i].y});
    }

    Mesh* mesh = new Mesh;
    mesh->build(flat(source.mVertices), indices.data(), source.mNumVertices,
                static_cast<uint32_t>(indices.size() / 3), flat(source.mNormals),
                source.mTextureCoords[0] ? texCoords.data() : nullptr);
    mesh->setMaterialIndex(static_cast<int>(source.mMaterialIndex));
    return mesh;
}

// Texture paths in the model are relative to the model file's directory.
std::string directoryPrefix(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

// A diffuse texture named "*N" or by a file name that the model holds inside is read from
// there; any other is a file whose path is relative to the model's directory.
Material* makeMaterial(const aiScene& scene, const aiMaterial& source, const std::string& prefix) {
    Material* material = new Material;
    aiString matName;
    if (aiGetMaterialString(&source, AI_MATKEY_NAME, &matName) == aiReturn_SUCCESS)
        material->name = matName.C_Str();

    aiColor4D color(0.0f, 0.0f, 0.0f, 0.0f);
    if (aiGetMaterialColor(&source, AI_MATKEY_COLOR_DIFFUSE, &color) == aiReturn_SUCCESS)
        material->color = Vector3(color.r, color.g, color.b);

    aiColor4D refl(0.0f, 0.0f, 0.0f, 0.0f);
    if (aiGetMaterialColor(&source, AI_MATKEY_COLOR_SPECULAR, &refl) == aiReturn_SUCCESS)
        material->glossiness = refl.r;

    aiString texturePath;
    if (aiGetMaterialTexture(&source, aiTextureType_DIFFUSE, 0, &texturePath) == aiReturn_SUCCESS) {
        material->color = Vector3(1.0f, 1.0f, 1.0f);  // the texture shows unmodulated
        if (const aiTexture* embedded = scene.GetEmbeddedTexture(texturePath.C_Str())) {
            material->texturePath = texturePath.C_Str();
            material->texture = loadEmbeddedTexture(*embedded);
            return material;
        }
        material->texturePath = prefix + texturePath.C_Str();
    }
    material->loadTexture();
    return material;
}

}  // namespace

bool loadModel(const std::string& fileName, Scene& scene, std::string& error) {
    const aiScene* imported = importScene(fileName.c_str(), error);
    if (!imported) return false;
    for (unsigned int i = 0; i < imported->mNumMeshes; ++i)
        scene.addMesh(makeMesh(*imported->mMeshes[i]));
    const std::string prefix = directoryPrefix(fileName);
    for (unsigned int i = 0; i < imported->mNumMaterials; ++i)
        scene.addMaterial(makeMaterial(*imported, *imported->mMaterials[i], prefix));
    aiReleaseImport(imported);
    return true;
}

void loadScene(const char* fileName, Scene& scene) {
    std::string error;
    if (!loadModel(fileName, scene, error))
        printf("Failed to load scene file: %s, error:\n %s\n", fileName, error.c_str());
}
