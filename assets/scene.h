#pragma once

#include <string>
#include <vector>

#include "material.h"
#include "mesh.h"

// The loaded model. Meshes and materials live until the process ends, with their GL objects.
class Scene {
  public:
    std::vector<Material*> materials;  // a mesh's material index is a position here
    std::vector<Mesh*> meshes;         // in drawing order

    void addMaterial(Material* material) { materials.push_back(material); }
    void addMesh(Mesh* mesh) { meshes.push_back(mesh); }
};

// Appends the meshes and materials of a model file; on failure prints a line and adds nothing.
void loadScene(const char* fileName, Scene& scene);
// The same, silent: false, with the importer's message in error, when it adds nothing.
bool loadModel(const std::string& fileName, Scene& scene, std::string& error);
