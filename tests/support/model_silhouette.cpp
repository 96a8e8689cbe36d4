/*
 * Loads a model into plain vertex and triangle lists, projects it through a camera and fills its
 * triangles into an 8-bit mask, 255 where the model covers a pixel and 0 elsewhere.
 * modelSilhouette first fits the vertices to a marker of side 1, then hands over to
 * placedSilhouette, which takes vertices already placed. drawnSilhouettes makes a mask of the same
 * kind from a window and its frame, so that the two can be compared.
 */
#include "model_silhouette.h"

#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <algorithm>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

using namespace arv;

namespace {

// The post-processing steps the viewer's loader asks the importer for.
constexpr unsigned kViewerImportFlags = 0x4379ECB;
// A window pixel further than this from the frame's (grey levels) belongs to a model.
constexpr int kDrawnDifference = 25;

}  // namespace

ViewerModel loadViewerModel(const std::string& path) {
    ViewerModel model;
    const aiScene* scene = aiImportFile(path.c_str(), kViewerImportFlags);
    if (!scene) return model;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        // Face indices count from the start of their own mesh, so they are shifted by the vertices
        // already stored: after a first mesh of 8 vertices, index 2 of the second becomes 10.
        const int first = static_cast<int>(model.vertices.size());
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
            model.vertices.emplace_back(mesh->mVertices[v].x, mesh->mVertices[v].y,
                                        mesh->mVertices[v].z);
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;
            model.triangles.emplace_back(first + face.mIndices[0], first + face.mIndices[1],
                                         first + face.mIndices[2]);
        }
    }
    aiReleaseImport(scene);
    return model;
}

cv::Mat modelSilhouette(const ViewerModel& model, const cv::Matx33d& R, const cv::Vec3d& t,
                        const CameraModel& camera, cv::Size frameSize) {
    cv::Point3d lo(1e30, 1e30, 1e30), hi(-1e30, -1e30, -1e30);
    for (const cv::Point3d& p : model.vertices) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // The larger of the x and y extents becomes 1: a model 4 by 2 is scaled by 0.25 and covers 1
    // by 0.5. Height plays no part, so a tall model can rise above 1.
    const double scale = 1.0 / std::max(hi.x - lo.x, hi.y - lo.y);
    const cv::Point3d base((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z);
    std::vector<cv::Point3d> onMarker;
    for (const cv::Point3d& p : model.vertices) {
        const cv::Point3d q = (p - base) * scale;
        onMarker.emplace_back(-q.x, -q.y, q.z);  // the half turn about z
    }
    return placedSilhouette(model, onMarker, R, t, camera, frameSize);
}

cv::Mat placedSilhouette(const ViewerModel& model, const std::vector<cv::Point3d>& onMarker,
                         const cv::Matx33d& R, const cv::Vec3d& t, const CameraModel& camera,
                         cv::Size frameSize) {
    cv::Vec3d rvec;
    cv::Rodrigues(R, rvec);
    std::vector<cv::Point2d> image;
    cv::projectPoints(onMarker, rvec, t, camera.cameraMatrix, camera.distortion, image);
    cv::Mat silhouette = cv::Mat::zeros(frameSize, CV_8UC1);
    // Filled with sub-pixel vertices (4 fraction bits), as GL rasterises pixel centres.
    constexpr int kShift = 4;
    // Coordinates count sixteenths of a pixel: x = 10.25 becomes 164.
    const auto fixedPoint = [&](const cv::Point2d& p) {
        return cv::Point(cvRound(p.x * (1 << kShift)), cvRound(p.y * (1 << kShift)));
    };
    // All triangles are painted with the same value, so neither their order nor their overlap
    // matters and no depth test is needed.
    for (const cv::Vec3i& tri : model.triangles) {
        const cv::Point corners[] = {fixedPoint(image[tri[0]]), fixedPoint(image[tri[1]]),
                                     fixedPoint(image[tri[2]])};
        cv::fillConvexPoly(silhouette, corners, 3, cv::Scalar(255), cv::LINE_8, kShift);
    }
    return silhouette;
}

cv::Mat drawnSilhouettes(const cv::Mat& window, const cv::Mat& frame) {
    cv::Mat difference;
    cv::absdiff(window, frame, difference);
    cv::cvtColor(difference, difference, cv::COLOR_BGR2GRAY);
    std::vector<std::vector<cv::Point>> outlines;
    // Only outermost outlines are taken, so a gap enclosed by drawn pixels gets filled, while one
    // open to the outside stays empty.
    cv::findContours(difference > kDrawnDifference, outlines, cv::RETR_EXTERNAL,
                     cv::CHAIN_APPROX_NONE);
    cv::Mat silhouette = cv::Mat::zeros(window.size(), CV_8UC1);
    cv::drawContours(silhouette, outlines, -1, cv::Scalar(255), cv::FILLED);
    return silhouette;
}
