#include <assimp/cimport.h>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scene.h"

namespace {

// Tangent space, joined vertices, triangles, smooth normals, split large meshes, bone limits,
// validation, cache locality, redundant materials, sort by primitive type, degenerates, invalid
// data, UV coordinates, instances, optimised meshes, debone.
constexpr unsigned int kImportFlags = 0x4379ECB;
// Vertex indices are 16-bit: larger meshes are split so that every index addresses its vertex.
constexpr int kMaxMeshVertices = 65536;

const aiScene* importScene(const char* fileName) {
    aiPropertyStore* properties = aiCreatePropertyStore();
    aiSetImportPropertyInteger(properties, AI_CONFIG_PP_SLM_VERTEX_LIMIT, kMaxMeshVertices);
    const aiScene* imported =
        aiImportFileExWithProperties(fileName, kImportFlags, nullptr, properties);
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

Material* makeMaterial(const aiMaterial& source, const std::string& prefix) {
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
        material->texturePath = prefix + texturePath.C_Str();
        material->color = Vector3(1.0f, 1.0f, 1.0f);  // the texture shows unmodulated
    }
    material->loadTexture();
    return material;
}

}  // namespace

void loadScene(const char* fileName, Scene& scene) {
    const aiScene* imported = importScene(fileName);
    if (!imported) {
        printf("Failed to load scene file: %s, error:\n %s\n", fileName, aiGetErrorString());
        return;
    }
    for (unsigned int i = 0; i < imported->mNumMeshes; ++i)
        scene.addMesh(makeMesh(*imported->mMeshes[i]));
    const std::string prefix = directoryPrefix(fileName);
    for (unsigned int i = 0; i < imported->mNumMaterials; ++i)
        scene.addMaterial(makeMaterial(*imported->mMaterials[i], prefix));
    aiReleaseImport(imported);
}
