// The viewer with --pose, driven under Xvfb on clips of one marker at a known pose: the model
// it draws against the model the true pose puts there, and its size at twice the distance.
#include <assimp/cimport.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "frame_scaling.h"
#include "support/printed_scenes.h"
#include "support/test_video.h"
#include "support/viewer_process.h"

namespace {

const std::string kWorkDir = RUNTIME_DATA_DIR;
const cv::Size kSource(1280, 720);
constexpr unsigned kViewerImportFlags = 0x4379ECB;

CameraModel sourceCamera() {
    CameraModel camera;
    camera.cameraMatrix = {1400, 0, 639.5, 0, 1400, 359.5, 0, 0, 1};
    camera.imageSize = kSource;
    return camera;
}

cv::Matx33d rotation(const cv::Vec3d& axis, double degrees) {
    cv::Matx33d R;
    cv::Rodrigues(cv::normalize(axis) * (degrees * CV_PI / 180.0), R);
    return R;
}

// A marker lying on a table that the camera looks down on: face up toward the camera at 50
// degrees from its line of sight, turned a little in its plane.
const cv::Matx33d kOnTable =
    cv::Matx33d(1, 0, 0, 0, -1, 0, 0, 0, -1) * rotation({1, 0, 0}, -50) * rotation({0, 0, 1}, 20);

struct Model {
    std::vector<cv::Point3d> vertices;
    std::vector<cv::Vec3i> triangles;
};

// The model's meshes as the viewer imports them.
Model loadModel() {
    Model model;
    const aiScene* scene = aiImportFile((kWorkDir + "/bunny.3DS").c_str(), kViewerImportFlags);
    if (!scene) return model;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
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

// Where the true pose puts the model: its footprint centred on the marker and as wide as the
// marker's side, its base on the marker's plane, up along the marker's z, the nose (modelled
// toward -y) toward the printed top edge; seen through the camera of the 640-wide frame.
cv::Mat trueSilhouette(const Model& model, const cv::Vec3d& t, cv::Size frameSize) {
    cv::Point3d lo(1e30, 1e30, 1e30), hi(-1e30, -1e30, -1e30);
    for (const cv::Point3d& p : model.vertices) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const double scale = 1.0 / std::max(hi.x - lo.x, hi.y - lo.y);
    const cv::Point3d base((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z);
    std::vector<cv::Point3d> onMarker;
    for (const cv::Point3d& p : model.vertices) {
        const cv::Point3d q = (p - base) * scale;
        onMarker.emplace_back(-q.x, -q.y, q.z);  // the half turn about z
    }
    cv::Vec3d rvec;
    cv::Rodrigues(kOnTable, rvec);
    const CameraModel camera = scaledCamera(sourceCamera(), frameSize);
    std::vector<cv::Point2d> image;
    cv::projectPoints(onMarker, rvec, t, camera.cameraMatrix, camera.distortion, image);
    cv::Mat silhouette = cv::Mat::zeros(frameSize, CV_8UC1);
    // Filled with sub-pixel vertices (4 fraction bits), as GL rasterises pixel centres.
    constexpr int kShift = 4;
    const auto fixedPoint = [&](const cv::Point2d& p) {
        return cv::Point(cvRound(p.x * (1 << kShift)), cvRound(p.y * (1 << kShift)));
    };
    for (const cv::Vec3i& tri : model.triangles) {
        const cv::Point corners[] = {fixedPoint(image[tri[0]]), fixedPoint(image[tri[1]]),
                                     fixedPoint(image[tri[2]])};
        cv::fillConvexPoly(silhouette, corners, 3, cv::Scalar(255), cv::LINE_8, kShift);
    }
    return silhouette;
}

// A clip of a marker at pose kOnTable, t over a green textured ground, unlike the model's fur.
std::string writeClip(const TempDir& dir, const std::string& name, const cv::Vec3d& t) {
    cv::Mat grey = texturedBackground(3, 150.0, kSource);
    pasteOnBorder(grey, printedMarker(433),
                  projectedMarkerCorners(kOnTable, t, 1.0, sourceCamera()));
    cv::Mat frame;
    cv::Mat tint[] = {grey * 0.3, grey, grey * 0.4};
    cv::merge(tint, 3, frame);
    cv::Mat marker = cv::Mat(grey < 100) | cv::Mat(grey > 200);  // keep the print black and white
    cv::Mat greyColour;
    cv::cvtColor(grey, greyColour, cv::COLOR_GRAY2BGR);
    greyColour.copyTo(frame, marker);
    const std::string path = dir.file(name);
    writeVideo(path, std::vector<cv::Mat>(8, photograph(frame)));
    return path;
}

struct ViewerRun {
    cv::Mat drawn;  // the model's silhouette: where the window differs from the frame
    std::string output;
};

// The outline filled: where the fur looks like the paper or the ink it stands on, the window
// hardly differs from the frame, but the model is there all the same.
cv::Mat filled(const cv::Mat& mask) {
    std::vector<std::vector<cv::Point>> outlines;
    cv::findContours(mask, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    cv::Mat silhouette = cv::Mat::zeros(mask.size(), CV_8UC1);
    cv::drawContours(silhouette, outlines, -1, cv::Scalar(255), cv::FILLED);
    return silhouette;
}

ViewerRun runViewer(const std::string& clip, const std::string& cameraFile,
                    const std::string& poseOption = "--pose") {
    ViewerProcess viewer({poseOption, "--camera-file", cameraFile, clip}, kWorkDir);
    const unsigned long window = viewer.waitForWindow();
    // The clip's eight frames and two passes of its last one: the last frame is on screen.
    viewer.waitForLines(10);
    const cv::Mat shot = viewer.screenshot(window);
    viewer.pressKey(window, "Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    cv::Mat frame, difference;
    scaleFrame(readVideo(clip).back(), frame);
    EXPECT_EQ(shot.size(), frame.size());
    cv::absdiff(shot, frame, difference);
    cv::cvtColor(difference, difference, cv::COLOR_BGR2GRAY);
    return {filled(difference > 25), viewer.output()};
}

double overlap(const cv::Mat& a, const cv::Mat& b) {
    return static_cast<double>(cv::countNonZero(a & b)) / cv::countNonZero(a | b);
}

}  // namespace

TEST(ViewerPose, ModelStandsWhereTheTruePosePutsItAndShrinksWithDistance) {
    const Model model = loadModel();
    ASSERT_FALSE(model.triangles.empty());
    const TempDir dir;
    const std::string cameraFile = dir.file("camera.yml");
    ASSERT_TRUE(writeCameraFile(cameraFile, sourceCamera(), 0.0));

    const cv::Vec3d nearPose(0.4, 0.6, 7.0);
    int area[2] = {0, 0};
    for (int far = 0; far < 2; ++far) {
        const cv::Vec3d t = nearPose * (far ? 2.0 : 1.0);
        SCOPED_TRACE(testing::Message() << "marker at " << t);
        const ViewerRun run =
            runViewer(writeClip(dir, "clip" + std::to_string(far) + ".avi", t), cameraFile);
        const cv::Mat truth = trueSilhouette(model, t, run.drawn.size());
        EXPECT_GE(overlap(run.drawn, truth), 0.9);
        area[far] = cv::countNonZero(run.drawn);
        EXPECT_EQ(run.output.rfind("markerCenter: ", 0), 0u) << run.output.substr(0, 200);
    }
    EXPECT_NEAR(static_cast<double>(area[1]) / area[0], 0.25, 0.05);
}

// With --smooth the model stands on a still marker just the same.
TEST(ViewerPose, SmoothedModelStandsWhereTheTruePosePutsIt) {
    const Model model = loadModel();
    ASSERT_FALSE(model.triangles.empty());
    const TempDir dir;
    const std::string cameraFile = dir.file("camera.yml");
    ASSERT_TRUE(writeCameraFile(cameraFile, sourceCamera(), 0.0));
    const cv::Vec3d t(0.4, 0.6, 7.0);
    const ViewerRun run = runViewer(writeClip(dir, "clip.avi", t), cameraFile, "--smooth");
    EXPECT_GE(overlap(run.drawn, trueSilhouette(model, t, run.drawn.size())), 0.9);
}
