// The generated rabbit model, imported the way the viewer imports it: a smooth textured
// triangle mesh that the viewer can draw with 16-bit indices, standing on z = 0 in a Z-up
// frame, with one material naming a texture that lies beside it.

#include <IL/il.h>
#include <assimp/cimport.h>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mesh_closure.h"

namespace {

constexpr unsigned kViewerImportFlags = 0x4379ECB;
const std::string kModelPath = RUNTIME_DATA_DIR "/bunny.3DS";

class BunnyModel : public ::testing::Test {
  protected:
    void SetUp() override {
        scene = aiImportFile(kModelPath.c_str(), kViewerImportFlags);
        ASSERT_NE(scene, nullptr) << aiGetErrorString();
        ASSERT_GE(scene->mNumMeshes, 1u);
        ASSERT_EQ(scene->mNumMaterials, 1u);
    }
    void TearDown() override { aiReleaseImport(scene); }

    const aiScene* scene = nullptr;
};

TEST_F(BunnyModel, IsATexturedTriangleMeshOfViewerSizeStandingOnTheGround) {
    unsigned faces = 0;
    aiVector3D low(1e9f), high(-1e9f);
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        EXPECT_LE(mesh->mNumVertices, 65536u) << "indices are drawn as 16-bit";
        EXPECT_TRUE(mesh->HasNormals());
        EXPECT_TRUE(mesh->HasTextureCoords(0));
        EXPECT_EQ(mesh->mPrimitiveTypes, unsigned{aiPrimitiveType_TRIANGLE});
        faces += mesh->mNumFaces;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            low = aiVector3D(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = aiVector3D(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
    }
    EXPECT_GE(faces, 3000u);
    EXPECT_LE(faces, 8000u);
    // Z-up, feet on z = 0, centred in x and y, taller than wide, as the viewer expects.
    EXPECT_NEAR(low.z, 0.0f, 1e-3f);
    EXPECT_GT(high.z, 2.0f);
    EXPECT_LT(high.z, 4.0f);
    EXPECT_NEAR(low.x + high.x, 0.0f, 0.1f);
    EXPECT_NEAR(low.y + high.y, 0.0f, 0.1f);
    EXPECT_GT(high.z - low.z, high.x - low.x);
    EXPECT_GT(high.z - low.z, high.y - low.y);
}

// The viewer leaves out the back of a solid, nearly half the triangles it draws.
TEST_F(BunnyModel, EveryMeshBoundsASolidWoundOutward) {
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        std::vector<Vector3> positions;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
            positions.emplace_back(mesh->mVertices[v].x, mesh->mVertices[v].y,
                                   mesh->mVertices[v].z);
        std::vector<uint16_t> indices;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            for (unsigned k = 0; k < 3; ++k)
                indices.push_back(static_cast<uint16_t>(mesh->mFaces[f].mIndices[k]));
        EXPECT_FALSE(neighboursInSolid(positions, indices).empty()) << "mesh " << m;
    }
}

// Faces wound counter-clockwise from outside enclose a positive volume; vertex normals lean the
// same way as the faces around them; and neighbouring faces share their vertices, which they
// do only when their normals are averaged rather than one per face.
TEST_F(BunnyModel, SurfaceFacesOutwardAndIsSmoothlyShaded) {
    double volume = 0, agreement = 0;
    unsigned faces = 0, vertices = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        vertices += mesh->mNumVertices;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const unsigned* corner = mesh->mFaces[f].mIndices;
            const aiVector3D& a = mesh->mVertices[corner[0]];
            const aiVector3D& b = mesh->mVertices[corner[1]];
            const aiVector3D& c = mesh->mVertices[corner[2]];
            volume += (a * (b ^ c)) / 6.0;
            const aiVector3D normal = ((b - a) ^ (c - a)).NormalizeSafe();
            for (int k = 0; k < 3; ++k) agreement += normal * mesh->mNormals[corner[k]];
            ++faces;
        }
    }
    EXPECT_GT(volume, 1.0);
    EXPECT_GT(agreement / (3.0 * faces), 0.9);
    EXPECT_LT(vertices, faces);
}

TEST_F(BunnyModel, MaterialNamesATextureBesideTheModelThatTheImageLibraryReads) {
    const aiMaterial* material = scene->mMaterials[0];
    aiColor4D specular;
    ASSERT_EQ(aiGetMaterialColor(material, "$clr.specular", 0, 0, &specular), aiReturn_SUCCESS);
    EXPECT_GT(specular.r, 0.2f) << "the red of the specular colour is the glossiness";
    EXPECT_LT(specular.r, 0.7f);

    aiString texture;
    ASSERT_EQ(aiGetMaterialTexture(material, aiTextureType_DIFFUSE, 0, &texture, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr),
              aiReturn_SUCCESS);
    EXPECT_STREQ(texture.C_Str(), "bunnyfur.png");

    ilInit();
    const ILuint image = ilGenImage();
    ilBindImage(image);
    const std::string texturePath = RUNTIME_DATA_DIR "/" + std::string(texture.C_Str());
    EXPECT_TRUE(ilLoadImage(texturePath.c_str())) << texturePath;
    EXPECT_GE(ilGetInteger(IL_IMAGE_WIDTH), 256);
    EXPECT_GE(ilGetInteger(IL_IMAGE_HEIGHT), 256);
    ilDeleteImage(image);
}

}  // namespace
