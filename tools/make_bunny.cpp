// make_bunny: builds the viewer's rabbit model procedurally and writes it as a 3DS file with
// its fur texture beside it. The rabbit is a smooth blend of ellipsoids, polygonised with
// surface nets and textured by a mapping that goes round the line from its nose to its tail. It is
// modelled Z-up, standing on z = 0 and facing -y, the frame the viewer turns into its own.

#include <assimp/cexport.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "program_options.h"

namespace {

// An 8.3 name, as 3DS tools of old store texture names.
const char kTextureName[] = "bunnyfur.png";
constexpr int kTextureSide = 512;
constexpr float kGlossiness = 0.4f;  // the viewer reads the red of the specular colour
constexpr float kCellSize = 0.085f;  // polygonisation grid; sets the triangle count
constexpr float kHeight = 3.75f;     // about 60 pixels tall on a marker in a 640x360 frame
constexpr float kPi = 3.14159265f;

using Vec = cv::Vec3f;

// An ellipsoid whose third semi-axis points along `axis`.
struct Ellipsoid {
    Vec centre;
    Vec radii;
    Vec axis{0, 0, 1};
};

// A close approximation of the signed distance to the ellipsoid, negative inside.
float ellipsoidDistance(const Ellipsoid& e, const Vec& p) {
    const Vec w = cv::normalize(e.axis);
    const Vec side = std::abs(w[0]) > 0.9f ? Vec(0, 1, 0) : Vec(1, 0, 0);
    const Vec u = cv::normalize(side - w * side.dot(w));
    const Vec v = w.cross(u);
    const Vec d = p - e.centre;
    const Vec q(d.dot(u) / e.radii[0], d.dot(v) / e.radii[1], d.dot(w) / e.radii[2]);
    const Vec q2(q[0] / e.radii[0], q[1] / e.radii[1], q[2] / e.radii[2]);
    const float k0 = static_cast<float>(cv::norm(q));
    const float k1 = static_cast<float>(cv::norm(q2));
    return k1 > 1e-6f ? k0 * (k0 - 1.0f) / k1 : -std::min({e.radii[0], e.radii[1], e.radii[2]});
}

// Union that rounds the seam between two shapes over a width of about k.
float smoothUnion(float a, float b, float k) {
    const float h = std::max(k - std::abs(a - b), 0.0f) / k;
    return std::min(a, b) - h * h * k * 0.25f;
}

const Ellipsoid kHaunch{{0, 0.35f, 0.75f}, {0.8f, 0.85f, 0.75f}};
const Ellipsoid kChest{{0, -0.4f, 1.1f}, {0.58f, 0.55f, 0.68f}, {0, -0.35f, 1}};
const Ellipsoid kHead{{0, -0.8f, 1.85f}, {0.46f, 0.5f, 0.44f}, {0, -1, 0.35f}};
const Ellipsoid kSnout{{0, -1.18f, 1.72f}, {0.28f, 0.26f, 0.25f}};
const Ellipsoid kTail{{0, 1.2f, 0.85f}, {0.24f, 0.24f, 0.24f}};
const Vec kNoseTip(0, -1.44f, 1.74f);

Ellipsoid ear(float side) {
    const Vec axis = cv::normalize(Vec(0.2f * side, 0.25f, 1.0f));  // out and back
    return {Vec(0.2f * side, -0.72f, 2.15f) + axis * 0.62f, {0.17f, 0.1f, 0.7f}, axis};
}
Ellipsoid hindFoot(float side) { return {{0.48f * side, 0.05f, 0.14f}, {0.22f, 0.55f, 0.16f}}; }
Ellipsoid foreLeg(float side) {
    return {{0.28f * side, -0.72f, 0.42f}, {0.15f, 0.15f, 0.45f}, {0, -0.15f, 1}};
}
Ellipsoid forePaw(float side) { return {{0.28f * side, -0.85f, 0.1f}, {0.15f, 0.26f, 0.12f}}; }

// The rabbit as a field that is negative inside, cut flat at the ground.
float rabbitField(const Vec& p) {
    float f = smoothUnion(ellipsoidDistance(kHaunch, p), ellipsoidDistance(kChest, p), 0.4f);
    f = smoothUnion(f, ellipsoidDistance(kHead, p), 0.3f);
    f = smoothUnion(f, ellipsoidDistance(kSnout, p), 0.2f);
    f = smoothUnion(f, ellipsoidDistance(kTail, p), 0.15f);
    for (const float side : {-1.0f, 1.0f}) {
        f = smoothUnion(f, ellipsoidDistance(ear(side), p), 0.15f);
        f = smoothUnion(f, ellipsoidDistance(hindFoot(side), p), 0.25f);
        f = smoothUnion(f, ellipsoidDistance(foreLeg(side), p), 0.2f);
        f = smoothUnion(f, ellipsoidDistance(forePaw(side), p), 0.12f);
    }
    return std::max(f, -p[2]);
}

Vec fieldGradient(const Vec& p) {
    constexpr float h = 1e-3f;
    const auto along = [&](int axis) {
        Vec step(0, 0, 0);
        step[axis] = h;
        return (rabbitField(p + step) - rabbitField(p - step)) / (2 * h);
    };
    return Vec(along(0), along(1), along(2));
}

struct TriangleMesh {
    std::vector<Vec> positions;
    std::vector<cv::Vec2f> texCoords;
    std::vector<cv::Vec3i> triangles;  // counter-clockwise seen from outside
};

// Surface nets: one vertex per grid cell that the surface crosses, placed at the mean of the
// crossings on the cell's edges, and one quad around every grid edge that the surface crosses.
TriangleMesh polygonise(const Vec& low, const Vec& high, float cell) {
    const cv::Vec3i n(static_cast<int>(std::ceil((high[0] - low[0]) / cell)) + 1,
                      static_cast<int>(std::ceil((high[1] - low[1]) / cell)) + 1,
                      static_cast<int>(std::ceil((high[2] - low[2]) / cell)) + 1);
    const auto point = [&](int i, int j, int k) { return low + Vec(i, j, k) * cell; };
    const auto index = [&](int i, int j, int k) { return (k * n[1] + j) * n[0] + i; };
    std::vector<float> field(static_cast<size_t>(n[0]) * n[1] * n[2]);
    for (int k = 0; k < n[2]; ++k)
        for (int j = 0; j < n[1]; ++j)
            for (int i = 0; i < n[0]; ++i) field[index(i, j, k)] = rabbitField(point(i, j, k));

    TriangleMesh mesh;
    std::vector<int> cellVertex(field.size(), -1);
    for (int k = 0; k + 1 < n[2]; ++k)
        for (int j = 0; j + 1 < n[1]; ++j)
            for (int i = 0; i + 1 < n[0]; ++i) {
                Vec sum(0, 0, 0);
                int crossings = 0;
                for (int a = 0; a < 8; ++a) {
                    const cv::Vec3i ca(i + (a & 1), j + (a >> 1 & 1), k + (a >> 2));
                    for (int bit = 1; bit < 8; bit <<= 1) {
                        if (a & bit) continue;
                        const int b = a | bit;
                        const cv::Vec3i cb(i + (b & 1), j + (b >> 1 & 1), k + (b >> 2));
                        const float fa = field[index(ca[0], ca[1], ca[2])];
                        const float fb = field[index(cb[0], cb[1], cb[2])];
                        if ((fa < 0) == (fb < 0)) continue;
                        const float t = fa / (fa - fb);
                        sum +=
                            point(ca[0], ca[1], ca[2]) * (1 - t) + point(cb[0], cb[1], cb[2]) * t;
                        ++crossings;
                    }
                }
                if (crossings == 0) continue;
                cellVertex[index(i, j, k)] = static_cast<int>(mesh.positions.size());
                mesh.positions.push_back(sum / crossings);
            }

    // For the edge from grid point (i, j, k) along `axis`, the four cells around it, in
    // counter-clockwise order seen from the positive end of the axis.
    const auto addQuad = [&](int i, int j, int k, int axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const cv::Vec3i base(i, j, k);
        int corner[4];
        const int du[4] = {-1, 0, 0, -1}, dv[4] = {-1, -1, 0, 0};
        for (int c = 0; c < 4; ++c) {
            cv::Vec3i at = base;
            at[u] += du[c];
            at[v] += dv[c];
            if (at[u] < 0 || at[v] < 0) return;
            corner[c] = cellVertex[index(at[0], at[1], at[2])];
            if (corner[c] < 0) return;
        }
        // Inside at the start means the surface faces the positive end of the axis.
        if (field[index(i, j, k)] >= 0) std::swap(corner[1], corner[3]);
        // Split along the shorter diagonal for better-shaped triangles.
        const auto& p = mesh.positions;
        if (cv::norm(p[corner[0]] - p[corner[2]]) <= cv::norm(p[corner[1]] - p[corner[3]])) {
            mesh.triangles.emplace_back(corner[0], corner[1], corner[2]);
            mesh.triangles.emplace_back(corner[0], corner[2], corner[3]);
        } else {
            mesh.triangles.emplace_back(corner[0], corner[1], corner[3]);
            mesh.triangles.emplace_back(corner[1], corner[2], corner[3]);
        }
    };
    for (int k = 0; k < n[2]; ++k)
        for (int j = 0; j < n[1]; ++j)
            for (int i = 0; i < n[0]; ++i)
                for (int axis = 0; axis < 3; ++axis) {
                    cv::Vec3i end(i, j, k);
                    end[axis] += 1;
                    if (end[axis] >= n[axis]) continue;
                    if ((field[index(i, j, k)] < 0) != (field[index(end[0], end[1], end[2])] < 0))
                        addQuad(i, j, k, axis);
                }
    return mesh;
}

// Moves every vertex onto the surface with a few Newton steps along the field's gradient.
void projectOntoSurface(TriangleMesh& mesh) {
    for (Vec& p : mesh.positions)
        for (int step = 0; step < 4; ++step) {
            const Vec g = fieldGradient(p);
            const float g2 = g.dot(g);
            if (g2 < 1e-8f) break;
            p -= g * (rabbitField(p) / g2);
        }
}

// Texture mapping around the nose-to-tail line, which runs inside the rabbit from end to end:
// u goes round the line, starting and ending under the belly where the seam is least seen;
// v runs from the nose to the tail like a latitude, so that texels keep their size near the
// two ends, and stays clear of the texture's top and bottom rows, which wrap into each other.
struct FurMapping {
    Vec origin = kNoseTip;
    Vec axis = cv::normalize(kTail.centre - kNoseTip);
    Vec up = cv::normalize(Vec(0, 0, 1) - axis * axis[2]);
    Vec side = axis.cross(up);
    float length = 1;

    float along(const Vec& p) const { return (p - origin).dot(axis); }
    cv::Vec2f at(const Vec& p) const {
        const Vec d = p - origin;
        const float angle = std::atan2(d.dot(side), d.dot(up));
        const float t = std::clamp(along(p) / length, 0.0f, 1.0f);
        return {angle / (2 * kPi) + 0.5f, 0.02f + 0.96f * std::acos(1 - 2 * t) / kPi};
    }
};

FurMapping mappingFor(const TriangleMesh& mesh) {
    FurMapping mapping;
    float first = std::numeric_limits<float>::max(), last = -first;
    for (const Vec& p : mesh.positions) {
        first = std::min(first, mapping.along(p));
        last = std::max(last, mapping.along(p));
    }
    mapping.origin += mapping.axis * first;
    mapping.length = last - first;
    return mapping;
}

// Gives each vertex its texture coordinates; a triangle that straddles the seam gets copies
// of its low-u vertices with u raised by one, so that the texture does not run back across it.
void mapTexture(TriangleMesh& mesh, const FurMapping& mapping) {
    for (const Vec& p : mesh.positions) mesh.texCoords.push_back(mapping.at(p));
    std::unordered_map<int, int> seamCopy;
    for (cv::Vec3i& t : mesh.triangles) {
        const float low =
            std::min({mesh.texCoords[t[0]][0], mesh.texCoords[t[1]][0], mesh.texCoords[t[2]][0]});
        const float high =
            std::max({mesh.texCoords[t[0]][0], mesh.texCoords[t[1]][0], mesh.texCoords[t[2]][0]});
        if (high - low <= 0.5f) continue;
        for (int c = 0; c < 3; ++c) {
            if (mesh.texCoords[t[c]][0] >= 0.5f) continue;
            auto [copy, added] =
                seamCopy.try_emplace(t[c], static_cast<int>(mesh.positions.size()));
            if (added) {
                mesh.positions.push_back(mesh.positions[t[c]]);
                mesh.texCoords.push_back(mesh.texCoords[t[c]] + cv::Vec2f(1, 0));
            }
            t[c] = copy->second;
        }
    }
}

// Where the ray from `from` along `direction` leaves the rabbit.
Vec surfaceAlong(const Vec& from, const Vec& direction) {
    const Vec step = cv::normalize(direction) * 0.005f;
    Vec p = from;
    while (rabbitField(p) < 0) p += step;
    return p;
}

// Draws an ellipse of the given size in model units centred on model point p, at its place in
// the texture, on both sides of the u seam.
void paintAt(cv::Mat& image, const FurMapping& mapping, const Vec& p, float radius,
             const cv::Scalar& colour) {
    const cv::Vec2f uv = mapping.at(p);
    const Vec round = cv::normalize(mapping.axis.cross(p - mapping.origin));
    const cv::Size axes(
        cvRound(std::abs(mapping.at(p + round * radius)[0] - uv[0]) * image.cols),
        cvRound(std::abs(mapping.at(p + mapping.axis * radius)[1] - uv[1]) * image.rows));
    for (const int wrap : {-image.cols, 0, image.cols}) {
        const cv::Point centre(cvRound(uv[0] * image.cols) + wrap,
                               cvRound((1 - uv[1]) * image.rows));
        cv::ellipse(image, centre, axes, 0, 0, 360, colour, cv::FILLED, cv::LINE_AA);
    }
}

// The ground colour: grey-brown, pale under the belly and from the tail's root backwards.
cv::Mat furGround(const FurMapping& mapping) {
    const cv::Vec3f back(118, 146, 168), pale(215, 228, 236);  // blue-green-red
    const float tailRoot = mapping.at(kTail.centre - mapping.axis * 0.2f)[1];
    cv::Mat image(kTextureSide, kTextureSide, CV_8UC3);
    for (int r = 0; r < image.rows; ++r)
        for (int c = 0; c < image.cols; ++c) {
            const float u = (c + 0.5f) / image.cols, v = 1 - (r + 0.5f) / image.rows;
            const float belly = std::clamp((std::abs(u - 0.5f) - 0.3f) / 0.12f, 0.0f, 1.0f);
            const float rump = std::clamp((v - tailRoot) / 0.05f, 0.0f, 1.0f);
            const float paleness = std::max(belly, rump);
            image.at<cv::Vec3b>(r, c) = back * (1 - paleness) + pale * paleness;
        }
    return image;
}

// Short strands lying from nose to tail, each a little lighter or darker than the ground under
// it, drawn again one width to each side so that the texture wraps round in u without a seam.
void addStrands(cv::Mat& image) {
    cv::RNG rng(20240601);
    for (int strand = 0; strand < 40000; ++strand) {
        const cv::Point2f from(rng.uniform(0.0f, 1.0f) * image.cols,
                               rng.uniform(0.0f, 1.0f) * image.rows);
        const float angle = kPi / 2 + rng.uniform(-0.35f, 0.35f);
        const cv::Point2f to =
            from + cv::Point2f(std::cos(angle), std::sin(angle)) * rng.uniform(5.0f, 14.0f);
        const cv::Vec3b ground =
            image.at<cv::Vec3b>(static_cast<int>(from.y), static_cast<int>(from.x));
        const double shade = rng.uniform(0.7, 1.25);
        const cv::Scalar colour(std::min(255.0, ground[0] * shade),
                                std::min(255.0, ground[1] * shade),
                                std::min(255.0, ground[2] * shade));
        for (const float shift : {-1.0f, 0.0f, 1.0f}) {
            const cv::Point2f offset(shift * image.cols, 0);
            cv::line(image, from + offset, to + offset, colour, 1, cv::LINE_AA);
        }
    }
    cv::GaussianBlur(image, image, cv::Size(3, 3), 0);
}

// Rows run from v = 1 at the top to v = 0 at the bottom, as the viewer's image library
// uploads them. The nose is the end of the mapping, so it is the band of rows below the v of
// a point a nose's width from its tip.
cv::Mat furTexture(const FurMapping& mapping) {
    cv::Mat image = furGround(mapping);
    addStrands(image);
    for (const float s : {-1.0f, 1.0f}) {
        const Vec eye = surfaceAlong(kHead.centre, Vec(0.75f * s, -0.55f, 0.45f));
        paintAt(image, mapping, eye, 0.1f, cv::Scalar(25, 20, 20));
        paintAt(image, mapping, eye + Vec(0, -0.03f, 0.04f), 0.03f, cv::Scalar(235, 235, 235));
    }
    const Vec noseEdge = surfaceAlong(kSnout.centre, kNoseTip - kSnout.centre + mapping.up * 0.2f);
    const int noseRow = cvRound((1 - mapping.at(noseEdge)[1]) * image.rows);
    cv::rectangle(image, cv::Rect(0, noseRow, image.cols, image.rows - noseRow),
                  cv::Scalar(150, 120, 215), cv::FILLED);
    return image;
}

// Scales the rabbit about the origin, which keeps its feet on z = 0, to the viewer's size.
void scaleToHeight(TriangleMesh& mesh) {
    float top = 0;
    for (const Vec& p : mesh.positions) top = std::max(top, p[2]);
    for (Vec& p : mesh.positions) p *= kHeight / top;
}

// Hands the mesh and its one material to Assimp as a scene, which owns them from then on.
aiScene* sceneOf(const TriangleMesh& mesh) {
    auto* out = new aiMesh;
    out->mName.Set("bunny");
    out->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    out->mNumVertices = static_cast<unsigned>(mesh.positions.size());
    out->mVertices = new aiVector3D[out->mNumVertices];
    out->mTextureCoords[0] = new aiVector3D[out->mNumVertices];
    out->mNumUVComponents[0] = 2;
    for (unsigned i = 0; i < out->mNumVertices; ++i) {
        const Vec& p = mesh.positions[i];
        out->mVertices[i] = aiVector3D(p[0], p[1], p[2]);
        out->mTextureCoords[0][i] = aiVector3D(mesh.texCoords[i][0], mesh.texCoords[i][1], 0);
    }
    out->mNumFaces = static_cast<unsigned>(mesh.triangles.size());
    out->mFaces = new aiFace[out->mNumFaces];
    for (unsigned f = 0; f < out->mNumFaces; ++f) {
        out->mFaces[f].mNumIndices = 3;
        out->mFaces[f].mIndices = new unsigned[3];
        for (int c = 0; c < 3; ++c) out->mFaces[f].mIndices[c] = mesh.triangles[f][c];
    }

    auto* material = new aiMaterial;
    const aiString name("fur");
    const aiColor3D diffuse(0.8f, 0.7f, 0.6f), specular(kGlossiness, kGlossiness, kGlossiness);
    const aiString texture(kTextureName);
    material->AddProperty(&name, AI_MATKEY_NAME);
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    material->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));

    auto* scene = new aiScene;
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh* [1] { out };
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial* [1] { material };
    scene->mRootNode = new aiNode("rabbit");
    scene->mRootNode->mNumMeshes = 1;
    scene->mRootNode->mMeshes = new unsigned[1]{0};
    return scene;
}

}  // namespace

int main(int argc, char** argv) {
    std::string modelPath;
    CLI::App app{"", "make_bunny"};
    app.footer("Writes the rabbit model as MODEL (3DS) and, beside it, its texture " +
               std::string(kTextureName) + ".");
    app.add_option("MODEL", modelPath, "The model file to write");
    if (const int status = parseProgramOptions(app, argc, argv); status >= 0) return status;
    if (modelPath.empty()) return refuseUsage(app, "no MODEL given");
    const size_t slash = modelPath.find_last_of('/');
    const std::string texturePath =
        (slash == std::string::npos ? "" : modelPath.substr(0, slash + 1)) + kTextureName;

    TriangleMesh mesh = polygonise(Vec(-1.3f, -1.8f, -0.1f), Vec(1.3f, 1.7f, 3.8f), kCellSize);
    projectOntoSurface(mesh);
    const FurMapping mapping = mappingFor(mesh);
    mapTexture(mesh, mapping);

    if (!cv::imwrite(texturePath, furTexture(mapping))) {
        std::fprintf(stderr, "make_bunny: cannot write %s\n", texturePath.c_str());
        return 1;
    }
    scaleToHeight(mesh);
    aiScene* scene = sceneOf(mesh);
    const bool written = aiExportScene(scene, "3ds", modelPath.c_str(), 0) == aiReturn_SUCCESS;
    delete scene;
    if (!written) {
        std::fprintf(stderr, "make_bunny: cannot write %s\n", modelPath.c_str());
        return 1;
    }
    std::printf("%s: %zu vertices, %zu triangles\n", modelPath.c_str(), mesh.positions.size(),
                mesh.triangles.size());
    return finishOutput(app, 0);
}
