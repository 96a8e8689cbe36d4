// The viewer with --scene, recording clips of markers lying on a table at known poses: each
// marker shows the model the scene gives it, placed by its scale or fit, offset and turn on the
// side the scene gives it; markers the scene does not name show nothing; a model that cannot be
// loaded is said once and leaves its markers empty; a scene that is refused ends the viewer
// before it opens a window, and arscan alike.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <opencv2/imgproc.hpp>

#include "frame_scaling.h"
#include "support/model_silhouette.h"
#include "support/printed_scenes.h"
#include "support/test_video.h"
#include "support/tool_run.h"

using namespace arv;
using namespace arv::detail;

namespace {

const cv::Size kSource(1280, 720);

CameraModel sourceCamera() { return pinholeCamera(1400, 1400, 639.5, 359.5, kSource); }

// Markers lying on a table that the camera looks down on at 50 degrees from its line of sight.
const cv::Matx33d kOnTable = cv::Matx33d(1, 0, 0, 0, -1, 0, 0, 0, -1) * rotation({1, 0, 0}, -50);

// Three markers side by side on the table (printed alike, side 1 in the clip's unit).
struct TableMarker {
    int id;
    cv::Vec3d t;
};
const TableMarker kMarkers[] = {{433, {-2.2, 0.6, 7}}, {100, {0, 0.6, 7}}, {137, {2.2, 0.6, 7}}};

// A clip of the three markers over a purple textured ground, unlike every face of the box.
std::vector<cv::Mat> tableClip() {
    cv::Mat grey = texturedBackground(5, 150.0, kSource);
    for (const TableMarker& marker : kMarkers)
        pasteOnBorder(grey, printedMarker(marker.id),
                      projectedMarkerCorners(kOnTable, marker.t, 1.0, sourceCamera()));
    cv::Mat frame;
    cv::Mat tint[] = {grey * 0.9, grey * 0.3, grey * 0.9};
    cv::merge(tint, 3, frame);
    cv::Mat print = cv::Mat(grey < 100) | cv::Mat(grey > 200);
    cv::Mat greyColour;
    cv::cvtColor(grey, greyColour, cv::COLOR_GRAY2BGR);
    greyColour.copyTo(frame, print);
    return std::vector<cv::Mat>(6, photograph(frame));
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The models of make_models (a box from (0.5, -0.25, 0) to (2.5, 0.75, 0.5), off its origin),
// the clip and its camera, in a directory of their own.
class ViewerScene : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        ASSERT_EQ(runTool(MAKE_MODELS_PATH, {dir_->str()}).status, 0);
        writeVideo(dir_->file("table.avi"), tableClip());
        ASSERT_TRUE(writeCameraFile(dir_->file("camera.yml"), sourceCamera(), 0.0));
        writeText(dir_->file("broken.obj"), "this is no model\n");
        ASSERT_EQ(record("markers: [{id: 5, side: 1, model: box.obj}]", "bare.avi").status, 0);
    }
    static void TearDownTestSuite() { delete dir_; }

    // The viewer's recording of the clip with the scene of this text into recording; its run.
    static ToolResult record(const std::string& sceneText,
                             const std::string& recording = "recording.avi") {
        writeText(dir_->file("scene.yml"), sceneText);
        return runTool(VIEWER_PATH, {"--scene", dir_->file("scene.yml"), "--camera-file",
                                     dir_->file("camera.yml"), "--record", dir_->file(recording),
                                     dir_->file("table.avi")});
    }

    // Where the last recorded frame shows models: where it differs from the viewer's recording
    // of a scene that shows nothing on the clip's markers (encoded alike).
    cv::Mat drawn() const {
        const std::vector<cv::Mat> bare = readVideo(dir_->file("bare.avi"));
        const std::vector<cv::Mat> recorded = readVideo(dir_->file("recording.avi"));
        EXPECT_EQ(recorded.size(), 6u);
        if (recorded.empty() || bare.empty()) return cv::Mat();
        return drawnSilhouettes(recorded.back(), bare.back());
    }

    // The box at marker m with its points moved by place, in the recording's frame.
    cv::Mat truth(int m, const std::function<cv::Point3d(const cv::Point3d&)>& place) const {
        const ViewerModel box = loadViewerModel(dir_->file("box.obj"));
        std::vector<cv::Point3d> onMarker;
        for (const cv::Point3d& p : box.vertices) onMarker.push_back(place(p));
        const cv::Size frameSize(kProcessingWidth, scaledHeight(kSource));
        return placedSilhouette(box, onMarker, kOnTable, kMarkers[m].t,
                                scaledCamera(sourceCamera(), frameSize), frameSize);
    }

    static TempDir* dir_;
};

TempDir* ViewerScene::dir_ = nullptr;

// The box's light grey face hardly differs from the white paper it stands over, so the drawn
// silhouettes miss a strip of it: they overlap the true ones by about 0.8. Where a box stands is
// checked more tightly by nothing drawn beyond a few pixels of the true silhouettes, which a box
// moved by a twentieth of its marker's side already fails.
constexpr double kMinOverlap = 0.75;

double overlap(const cv::Mat& a, const cv::Mat& b) {
    return static_cast<double>(cv::countNonZero(a & b)) / cv::countNonZero(a | b);
}

// The drawn silhouettes are the true ones: each overlapped by what is drawn apart from the
// others, and nothing drawn anywhere else.
void expectModelsAt(const cv::Mat& drawn, const std::vector<cv::Mat>& truths) {
    ASSERT_FALSE(drawn.empty());
    cv::Mat all = cv::Mat::zeros(drawn.size(), CV_8UC1);
    for (const cv::Mat& truth : truths) all |= truth;
    for (size_t i = 0; i < truths.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "model " << i);
        EXPECT_GE(overlap(drawn & ~(all & ~truths[i]), truths[i]), kMinOverlap);
    }
    cv::Mat near;
    cv::dilate(all, near, cv::Mat(), {-1, -1}, 4);
    EXPECT_EQ(cv::countNonZero(drawn & ~near), 0);
}

// The box turned in the marker's plane.
cv::Point3d turnedAboutZ(const cv::Point3d& p, double degrees) {
    return cv::Point3d(rotation({0, 0, 1}, degrees) * cv::Vec3d(p));
}

// Marker 433: the box at half its size, turned 30 degrees, moved along the marker's x and y, on
// a marker of side 1. Marker 100: the box turned 90 degrees and fitted to its marker, whose side
// is given as 2 (which a fit does not see). Marker 137: not in the scene, no default.
const char kTwoModels[] = R"(markers:
  - {id: 433, side: 1, model: box.obj, scale: 0.5, offset: [0.1, -0.2, 0], rotate: [0, 0, 30]}
  - {id: 100, side: 2, model: box.glb, scale: fit, rotate: [0, 0, 90]}
)";

cv::Point3d halfTurnedMoved(const cv::Point3d& p) {
    return cv::Point3d(0.1, -0.2, 0) + turnedAboutZ(p * 0.5, 30);
}

// Turned by 90 degrees the box spans x -0.75..0.25, y 0.5..2.5, z 0..0.5: its footprint's larger
// side, 2, is fitted to the marker's 1, centred, standing on the marker.
cv::Point3d fitted(const cv::Point3d& p) {
    const cv::Point3d turned = turnedAboutZ(p, 90);
    return (turned - cv::Point3d(-0.25, 1.5, 0.0)) * 0.5;
}

}  // namespace

TEST_F(ViewerScene, EachMarkerShowsItsOwnModelWhereTheSceneSaysAndUnnamedOnesNothing) {
    const ToolResult run = record(kTwoModels);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Nothing stands on the third marker.
    expectModelsAt(drawn(), {truth(0, halfTurnedMoved), truth(1, fitted)});
}

// A marker's side scales what stands on it: the box at scale 1 on a marker the scene says is
// 2 across stands half as large on the print as on one it says is 1 across. The default content
// goes on every marker the scene does not name.
TEST_F(ViewerScene, ModelsStandInTheScenesUnitOnTheSidesItGives) {
    const ToolResult run = record(R"(markers:
  - {id: 433, side: 2, model: box.stl}
boards:
  - {name: b, markers: [{id: 100, center: [0, 0], side: 1}], model: box.ply}
default: {model: box.dae, scale: 0.5}
)");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto half = [](const cv::Point3d& p) { return p * 0.5; };
    // The board of one marker is found as that marker is, its model on the board's origin.
    expectModelsAt(drawn(), {truth(0, half), truth(1, [](const cv::Point3d& p) { return p; }),
                             truth(2, half)});
}

TEST_F(ViewerScene, AModelThatCannotBeLoadedIsSaidOnceAndItsMarkersStayEmpty) {
    const ToolResult run = record(R"(markers:
  - {id: 433, side: 1, model: broken.obj}
  - {id: 137, side: 1, model: box.obj, scale: 0.5}
)");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("arviewer: can't load model " + dir_->file("broken.obj") + ": ", 0), 0u)
        << run.err;
    expectModelsAt(drawn(), {truth(2, [](const cv::Point3d& p) { return p * 0.5; })});
}

// A refused scene is one line naming the file, the place and the problem, with status 2, and
// nothing else: the viewer ends before it looks for a display.
TEST_F(ViewerScene, ARefusedSceneEndsTheViewerAndArscanBeforeAnythingOpens) {
    const std::string scene = dir_->file("refused.yml");
    writeText(scene, "markers:\n  - {id: 433, side: 1, model: box.obj, scale: 1e9}\n");
    const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    const std::vector<ToolResult> runs =
        runTools({{VIEWER_PATH, {"--scene", scene, dir_->file("table.avi")}},
                  {ARSCAN_PATH, {"--scene", scene, dir_->file("table.avi")}}});
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    const char* programs[] = {"arviewer", "arscan"};
    for (size_t i = 0; i < runs.size(); ++i) {
        const ToolResult& run = runs[i];
        const std::string program = programs[i];
        SCOPED_TRACE(program);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, program + ": " + scene +
                               ": 2:47: scale: 1e9 is not within 1e-06..1e+06 (see --help)\n");
    }
}
