// arscan --scene on photographs of a board armarker printed, at a known pose: the board's pose
// in millimetres from the markers in view, however many a hand covers, and the poses of the
// markers a scene names in its unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "support/printed_scenes.h"
#include "support/test_video.h"
#include "support/tool_run.h"

using namespace arv;
using namespace arv::detail;

namespace {

using Json = nlohmann::json;

const cv::Size kFrame(1280, 720);
// The board printed at 100 dpi: 196-pixel black squares, 49.784 mm across.
constexpr double kMillimetresPerPixel = 25.4 / 100.0;

CameraModel frameCamera() { return pinholeCamera(1400, 1400, 639.5, 359.5, kFrame); }

// The board tilted 35 degrees away about its x axis, turned 10 degrees in its plane, 600 mm away.
const cv::Matx33d kBoardRotation =
    cv::Matx33d(1, 0, 0, 0, -1, 0, 0, 0, -1) * rotation({1, 0, 0}, -35) * rotation({0, 0, 1}, 10);
const cv::Vec3d kBoardTranslation(-20, 10, 600);

// A photograph of the printed board at the pose above over grey paper, with a hand's flat
// patch over the markers whose black squares' centres lie left of x = coverLeftOf (mm).
cv::Mat photographBoard(const cv::Mat& print, double coverLeftOf) {
    // Print pixel (u, v), centres at whole numbers, to the board's millimetres (origin at the
    // print's centre, y up), then through the camera.
    const double s = kMillimetresPerPixel;
    const cv::Matx33d printToBoard(s, 0, (0.5 - print.cols / 2.0) * s, 0, -s,
                                   (print.rows / 2.0 - 0.5) * s, 0, 0, 1);
    const cv::Matx33d& K = frameCamera().cameraMatrix;
    const cv::Matx33d& R = kBoardRotation;
    const cv::Matx33d boardToImage =
        K * cv::Matx33d(R(0, 0), R(0, 1), kBoardTranslation[0], R(1, 0), R(1, 1),
                        kBoardTranslation[1], R(2, 0), R(2, 1), kBoardTranslation[2]);
    cv::Mat frame(kFrame, CV_8UC1, cv::Scalar(120));
    cv::Mat covered = print.clone();
    const int coverColumns = static_cast<int>(coverLeftOf / s + print.cols / 2.0);
    if (coverColumns > 0)
        covered(cv::Rect(0, 0, std::min(coverColumns, print.cols), print.rows)).setTo(170);
    cv::warpPerspective(covered, frame, cv::Mat(boardToImage * printToBoard), kFrame,
                        cv::INTER_AREA, cv::BORDER_TRANSPARENT);
    cv::Mat colour;
    cv::cvtColor(frame, colour, cv::COLOR_GRAY2BGR);
    return photograph(colour);
}

// A printed board, its description and a scene that puts a model on it, in a directory.
class ArscanBoard : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const ToolResult printed = runTool(
            ARMARKER_PATH,
            {"--board", "4x3", "--first", "20", "--dpi", "100", "--out", dir_->file("board.png")});
        ASSERT_EQ(printed.status, 0) << printed.err;
        ASSERT_TRUE(writeCameraFile(dir_->file("camera.yml"), frameCamera(), 0.0));
        std::ofstream(dir_->file("lamp.obj")) << "";  // arscan only needs it to be there
        std::ofstream(dir_->file("scene.yml"))
            << "boards:\n  - {layout: board.yml, model: lamp.obj}\n";
    }
    static void TearDownTestSuite() { delete dir_; }

    // arscan --scene's line for a photograph of the board covered left of coverLeftOf.
    static Json scan(double coverLeftOf) {
        const std::string photo = dir_->file("photo.png");
        cv::imwrite(photo,
                    photographBoard(cv::imread(dir_->file("board.png"), cv::IMREAD_GRAYSCALE),
                                    coverLeftOf));
        const ToolResult run = runTool(
            ARSCAN_PATH,
            {"--scene", dir_->file("scene.yml"), "--camera-file", dir_->file("camera.yml"), photo});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out.empty() ? Json() : Json::parse(run.out);
    }

    static TempDir* dir_;
};

TempDir* ArscanBoard::dir_ = nullptr;

cv::Vec3d vector3(const Json& values) { return {values[0], values[1], values[2]}; }

}  // namespace

// Whole, with a hand over its left column, and over all but its right column: the board named as
// armarker named it, its pose from the markers left in view, their ids.
TEST_F(ArscanBoard, GivesTheBoardsPoseInMillimetresFromTheMarkersInView) {
    const struct {
        double coverLeftOf;  // mm
        std::vector<int> ids;
    } cases[] = {{-1000, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
                 {-60, {21, 22, 23, 25, 26, 27, 29, 30, 31}},
                 {60, {23, 27, 31}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "covered left of " << c.coverLeftOf << " mm");
        const Json line = scan(c.coverLeftOf);
        ASSERT_EQ(line["boards"].size(), 1u) << line.dump();
        const Json& board = line["boards"][0];
        EXPECT_EQ(board["name"], "board");
        std::vector<int> ids = board["ids"];
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids);
        const Json& pose = board["pose"];
        EXPECT_LT(degreesFrom(vector3(pose["rvec"]), kBoardRotation), 0.3);
        EXPECT_LT(cv::norm(vector3(pose["tvec"]) - kBoardTranslation), 0.005 * 600);
        EXPECT_LT(pose["error"].get<double>(), 0.5);
    }
}

// A marker the scene names has its pose in the scene's unit: the pose --pose gives it for a side
// of 1, its translation times the side the scene gives; the others' stay in --marker-side's.
TEST_F(ArscanBoard, MeasuresTheMarkersASceneNamesWithTheSidesItGives) {
    const std::string photo = dir_->file("named.png");
    cv::imwrite(photo,
                photographBoard(cv::imread(dir_->file("board.png"), cv::IMREAD_GRAYSCALE), -1000));
    std::ofstream(dir_->file("named.yml"))
        << "markers:\n  - {id: 20, side: 49.784, model: lamp.obj}\n";
    const std::vector<ToolResult> runs =
        runTools({{ARSCAN_PATH, {"--pose", photo}},
                  {ARSCAN_PATH, {"--scene", dir_->file("named.yml"), photo}}});
    ASSERT_EQ(runs[0].status, 0) << runs[0].err;
    ASSERT_EQ(runs[1].status, 0) << runs[1].err;
    const Json plain = Json::parse(runs[0].out), named = Json::parse(runs[1].out);
    ASSERT_EQ(plain["markers"].size(), 12u);
    ASSERT_EQ(named["markers"].size(), 12u);
    EXPECT_EQ(named["boards"], Json::array());
    for (size_t i = 0; i < 12; ++i) {
        const Json& a = plain["markers"][i]["pose"];
        const Json& b = named["markers"][i]["pose"];
        SCOPED_TRACE(testing::Message() << "marker " << plain["markers"][i]["id"]);
        EXPECT_EQ(a["rvec"], b["rvec"]);
        const double side = plain["markers"][i]["id"] == 20 ? 49.784 : 1.0;
        EXPECT_LT(cv::norm(vector3(a["tvec"]) * side - vector3(b["tvec"])),
                  1e-12 * side * cv::norm(vector3(a["tvec"])));
    }
}
