// make_models: writes one textured box in every model format the viewer reads, for the tests
// that check each format loads as the same shape: OBJ with its MTL, glTF 2.0 with its buffer
// and the texture beside it, GLB with the texture inside, COLLADA and 3DS naming the texture,
// and PLY and STL, which carry no texture. Assimp's own exporters write them from one mesh.

#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include <assimp/Exporter.hpp>
#include <cstdio>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "program_options.h"

namespace {

const char kTextureName[] = "box.png";
constexpr int kTextureSide = 64;
// Unequal sides off the origin, so that a swapped, flipped or rescaled axis changes the bounds.
const aiVector3D kLow(0.5f, -0.25f, 0.0f), kHigh(2.5f, 0.75f, 0.5f);
constexpr float kGlossiness = 0.3f;  // the viewer reads the red of the specular colour

// Where a model's texture is: the file beside it, inside it, or none (a flat colour).
enum class Texture { beside, inside, none };

// One output: Assimp's exporter id, the file name it writes and its texture.
struct Format {
    const char* exporter;
    const char* fileName;
    Texture texture;
};
const Format kFormats[] = {
    {"obj", "box.obj", Texture::beside},  {"gltf2", "box.gltf", Texture::beside},
    {"glb2", "box.glb", Texture::inside}, {"collada", "box.dae", Texture::beside},
    {"3ds", "box.3ds", Texture::beside},  {"ply", "box.ply", Texture::none},
    {"stl", "box.stl", Texture::none},
};

// Four quadrants of different colours, so that a texture drawn mirrored or turned shows.
cv::Mat boxTexture() {
    cv::Mat image(kTextureSide, kTextureSide, CV_8UC3, cv::Scalar(40, 40, 200));
    const int half = kTextureSide / 2;
    image(cv::Rect(half, 0, half, half)).setTo(cv::Scalar(40, 200, 40));
    image(cv::Rect(0, half, half, half)).setTo(cv::Scalar(200, 40, 40));
    image(cv::Rect(half, half, half, half)).setTo(cv::Scalar(220, 220, 220));
    return image;
}

// The six faces of the box between kLow and kHigh, four corners each (so each face has its own
// texture square), wound counter-clockwise from outside.
aiMesh* boxMesh() {
    auto* mesh = new aiMesh;
    mesh->mName.Set("box");
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 24;
    mesh->mVertices = new aiVector3D[24];
    mesh->mNormals = new aiVector3D[24];
    mesh->mTextureCoords[0] = new aiVector3D[24];
    mesh->mNumUVComponents[0] = 2;
    mesh->mNumFaces = 12;
    mesh->mFaces = new aiFace[12];
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (unsigned side = 0; side < 6; ++side) {
        const unsigned axis = side / 2;  // the face's normal axis
        const bool high = side % 2 == 1;
        const unsigned u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (unsigned k = 0; k < 4; ++k) {
            // Going round u then v faces +axis; the low face goes the other way round.
            const float du = uv[k][0], dv = high ? uv[k][1] : 1 - uv[k][1];
            aiVector3D& p = mesh->mVertices[4 * side + k];
            p[axis] = high ? kHigh[axis] : kLow[axis];
            p[u] = kLow[u] + du * (kHigh[u] - kLow[u]);
            p[v] = kLow[v] + dv * (kHigh[v] - kLow[v]);
            aiVector3D normal(0, 0, 0);
            normal[axis] = high ? 1.0f : -1.0f;
            mesh->mNormals[4 * side + k] = normal;
            mesh->mTextureCoords[0][4 * side + k] = aiVector3D(uv[k][0], uv[k][1], 0);
        }
        for (unsigned t = 0; t < 2; ++t) {
            aiFace& face = mesh->mFaces[2 * side + t];
            face.mNumIndices = 3;
            face.mIndices = new unsigned[3]{4 * side, 4 * side + 1 + t, 4 * side + 2 + t};
        }
    }
    return mesh;
}

// The PNG bytes as a compressed embedded texture, which the material names "*0".
aiTexture* embeddedTexture(const std::vector<uchar>& png) {
    auto* texture = new aiTexture;
    texture->mWidth = static_cast<unsigned>(png.size());
    texture->mHeight = 0;  // compressed: mWidth is the byte count
    std::strcpy(texture->achFormatHint, "png");
    texture->pcData = new aiTexel[(png.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel)];
    std::memcpy(texture->pcData, png.data(), png.size());
    return texture;
}

// The box with one material whose diffuse texture is the file beside the model, the PNG image
// inside the model, or none. The scene owns everything it points to.
aiScene* boxScene(Texture where, const std::vector<uchar>& png) {
    auto* material = new aiMaterial;
    const aiString name("boxpaint");
    const aiColor3D diffuse(0.8f, 0.5f, 0.2f), specular(kGlossiness, kGlossiness, kGlossiness);
    material->AddProperty(&name, AI_MATKEY_NAME);
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    material->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    if (where != Texture::none) {
        const aiString texture(where == Texture::inside ? "*0" : kTextureName);
        material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
    }

    auto* scene = new aiScene;
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh* [1] { boxMesh() };
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial* [1] { material };
    if (where == Texture::inside) {
        scene->mNumTextures = 1;
        scene->mTextures = new aiTexture* [1] { embeddedTexture(png) };
    }
    scene->mRootNode = new aiNode("box");
    scene->mRootNode->mNumMeshes = 1;
    scene->mRootNode->mMeshes = new unsigned[1]{0};
    return scene;
}

bool writeModel(const Format& format, const std::string& directory, const std::vector<uchar>& png) {
    const std::string path = directory + "/" + format.fileName;
    aiScene* scene = boxScene(format.texture, png);
    Assimp::Exporter exporter;
    const bool written = exporter.Export(scene, format.exporter, path) == aiReturn_SUCCESS;
    delete scene;
    if (!written)
        std::fprintf(stderr, "make_models: cannot write %s: %s\n", path.c_str(),
                     exporter.GetErrorString());
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory;
    CLI::App app{"", "make_models"};
    app.footer(
        "Writes a textured box into DIR as box.obj (with box.mtl), box.gltf (with "
        "box.bin), box.glb (texture inside), box.dae, box.3ds, box.ply and box.stl, "
        "and the texture " +
        std::string(kTextureName) + ".");
    app.add_option("DIR", directory, "An existing directory to write the models into");
    if (const int status = parseProgramOptions(app, argc, argv); status >= 0) return status;
    if (directory.empty()) return refuseUsage(app, "no DIR given");

    std::vector<uchar> png;
    cv::imencode(".png", boxTexture(), png);
    const std::string texturePath = directory + "/" + kTextureName;
    if (!cv::imwrite(texturePath, boxTexture())) {
        std::fprintf(stderr, "make_models: cannot write %s\n", texturePath.c_str());
        return 1;
    }
    for (const Format& format : kFormats)
        if (!writeModel(format, directory, png)) return 1;
    std::printf("%s: %zu models of a box\n", directory.c_str(), std::size(kFormats));
    return finishOutput(app, 0);
}
