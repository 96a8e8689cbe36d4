// arscan's poses over frames and inputs, run as built: each input starts without the markers
// of the one before, --smooth steadies a still marker, and poses print in full.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "camera_model.h"
#include "frame_detection.h"
#include "support/printed_scenes.h"
#include "support/test_video.h"
#include "support/tool_run.h"

using namespace arv;
using namespace arv::detail;

namespace {

using Json = nlohmann::ordered_json;

const std::string kArscan = ARSCAN_PATH;
constexpr double kDegree = CV_PI / 180.0;

CameraModel camera() { return pinholeCamera(1400, 1400, 639.5, 359.5, {1280, 720}); }

cv::Vec3d vector3(const Json& v) { return {v[0], v[1], v[2]}; }

// A photograph of marker 433 at the given pose over a textured background, with noise.
cv::Mat photographed(const cv::Matx33d& R, const cv::Vec3d& t, double noise = 0.0,
                     uint64_t seed = 1) {
    cv::Mat page = texturedBackground(5, 128.0, camera().imageSize);
    pasteOnBorder(page, printedMarker(433), projectedMarkerCorners(R, t, 1.0, camera()));
    cv::Mat picture = photograph(page);
    if (noise > 0.0) {
        cv::Mat grain(picture.size(), CV_32F);
        cv::RNG(seed).fill(grain, cv::RNG::NORMAL, 0.0, noise);
        cv::Mat sum;
        picture.convertTo(sum, CV_32F);
        sum += grain;
        sum.convertTo(picture, CV_8U);
    }
    cv::Mat colour;
    cv::cvtColor(picture, colour, cv::COLOR_GRAY2BGR);
    return colour;
}

std::vector<Json> scanLines(const std::string& out) {
    std::vector<Json> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) lines.push_back(Json::parse(line));
    return lines;
}

// A marker 12 degrees from face on fits the mirror tilt nearly as well far away, not near.
const cv::Vec3d kFar(0.2, 0.1, 30.0), kNear(0.2, 0.1, 6.0);

}  // namespace

// A picture of a marker tilted the mirror way, near, then one of the same id far: scanned after
// the first, the second's pose is the one it has scanned alone, and its own tilt's.
TEST(ArscanTracking, EachInputStartsWithoutTheMarkersOfTheOneBefore) {
    const TempDir dir;
    ASSERT_TRUE(writeCameraFile(dir.file("camera.yml"), camera(), 0.0));
    const cv::Mat near = photographed(tiltedFacingCamera(-12), kNear),
                  far = photographed(tiltedFacingCamera(12), kFar);
    ASSERT_TRUE(cv::imwrite(dir.file("near.png"), near));
    ASSERT_TRUE(cv::imwrite(dir.file("far.png"), far));

    // The fixture's point: one after the other in a video, the far one follows the near one.
    DetectionOptions options(DetectionMode::Robust);
    options.pose = true;
    options.camera = camera();
    FrameDetection video;
    ASSERT_TRUE(findMarkersInFrame(near, options, video));
    ASSERT_TRUE(findMarkersInFrame(far, options, video));
    ASSERT_EQ(video.poses.size(), 1u);
    ASSERT_TRUE(video.poses[0]);
    ASSERT_LE(degreesFrom(video.poses[0]->rvec, tiltedFacingCamera(-12)), 3.0)
        << "the far marker alone should not tell its tilt";

    const std::string cameraFile = dir.file("camera.yml");
    const std::vector<ToolResult> scans = runTools(
        {{kArscan, {"--pose", "--camera-file", cameraFile, dir.file("far.png")}},
         {kArscan,
          {"--pose", "--camera-file", cameraFile, dir.file("near.png"), dir.file("far.png")}}});
    ASSERT_EQ(scans[0].status, 0) << scans[0].err;
    ASSERT_EQ(scans[1].status, 0) << scans[1].err;
    const std::vector<Json> alone = scanLines(scans[0].out), after = scanLines(scans[1].out);
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_EQ(after.size(), 2u);
    ASSERT_EQ(alone[0]["markers"].size(), 1u);
    ASSERT_EQ(after[1]["markers"].size(), 1u);
    EXPECT_EQ(after[1]["markers"][0].dump(), alone[0]["markers"][0].dump());
    EXPECT_LE(degreesFrom(vector3(after[1]["markers"][0]["pose"]["rvec"]), tiltedFacingCamera(12)),
              3.0);
}

namespace {

// The spread (RMS, degrees) of the rotations of a scan of one marker about their mean.
double rotationSpread(const std::vector<Json>& lines) {
    std::vector<cv::Vec3d> rvecs;
    for (const Json& line : lines) {
        EXPECT_EQ(line["markers"].size(), 1u) << line.dump();
        if (line["markers"].size() == 1)
            rvecs.push_back(vector3(line["markers"][0]["pose"]["rvec"]));
    }
    if (rvecs.empty()) return 0.0;
    cv::Matx33d reference;
    cv::Rodrigues(rvecs[0], reference);
    cv::Vec3d mean;
    std::vector<cv::Vec3d> offsets;
    for (const cv::Vec3d& rvec : rvecs) {
        cv::Matx33d R;
        cv::Rodrigues(rvec, R);
        cv::Vec3d offset;
        cv::Rodrigues(reference.t() * R, offset);
        offsets.push_back(offset);
        mean += offset / static_cast<double>(rvecs.size());
    }
    double sum = 0.0;
    for (const cv::Vec3d& offset : offsets) sum += (offset - mean).dot(offset - mean);
    return std::sqrt(sum / offsets.size()) / kDegree;
}

}  // namespace

// A small marker lying still in a noisy video: --smooth holds its rotation far steadier than
// the frames measure it, still on the marker's own tilt.
TEST(ArscanTracking, SmoothSteadiesAStillMarker) {
    const TempDir dir;
    ASSERT_TRUE(writeCameraFile(dir.file("camera.yml"), camera(), 0.0));
    constexpr int kFrames = 60;
    const cv::Vec3d t(0.3, -0.2, 16.0);  // some 44 pixels a side in the 640-wide frame
    std::vector<cv::Mat> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(photographed(tiltedFacingCamera(6), t, 10.0, i + 1));
    writeVideo(dir.file("still.avi"), frames);

    const std::string cameraFile = dir.file("camera.yml");
    const std::vector<ToolResult> scans =
        runTools({{kArscan, {"--pose", "--camera-file", cameraFile, dir.file("still.avi")}},
                  {kArscan, {"--smooth", "--camera-file", cameraFile, dir.file("still.avi")}}});
    ASSERT_EQ(scans[0].status, 0) << scans[0].err;
    ASSERT_EQ(scans[1].status, 0) << scans[1].err;
    const std::vector<Json> measured = scanLines(scans[0].out), smoothed = scanLines(scans[1].out);
    ASSERT_EQ(measured.size(), size_t{kFrames});
    ASSERT_EQ(smoothed.size(), size_t{kFrames});
    const std::vector<Json> settled(smoothed.begin() + kFrames / 3, smoothed.end());
    const double spread = rotationSpread(measured), smoothSpread = rotationSpread(settled);
    EXPECT_LE(smoothSpread, spread / 4) << "measured frame by frame: " << spread << " degrees";
    for (const Json& line : settled)
        EXPECT_LE(degreesFrom(vector3(line["markers"][0]["pose"]["rvec"]), tiltedFacingCamera(6)),
                  2.0);
}

// Poses print with every digit a double needs to read back as itself, whatever the unit: a
// marker a hundred-thousandth of a unit a side is as far in its unit as one of a unit is in
// its own.
TEST(ArscanTracking, PosesPrintInFull) {
    const TempDir dir;
    ASSERT_TRUE(writeCameraFile(dir.file("camera.yml"), camera(), 0.0));
    ASSERT_TRUE(cv::imwrite(dir.file("near.png"), photographed(tiltedFacingCamera(20), kNear)));
    const std::string cameraFile = dir.file("camera.yml");
    const std::vector<ToolResult> scans = runTools(
        {{kArscan, {"--pose", "--camera-file", cameraFile, dir.file("near.png")}},
         {kArscan,
          {"--pose", "--camera-file", cameraFile, "--marker-side", "1e-5", dir.file("near.png")}}});
    ASSERT_EQ(scans[0].status, 0) << scans[0].err;
    ASSERT_EQ(scans[1].status, 0) << scans[1].err;
    const Json unit = Json::parse(scans[0].out)["markers"].at(0)["pose"];
    const Json tiny = Json::parse(scans[1].out)["markers"].at(0)["pose"];
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(tiny["tvec"][k].get<double>() * 1e5, unit["tvec"][k].get<double>(),
                    1e-9 * kNear[2])
            << scans[1].out;
        EXPECT_NEAR(tiny["rvec"][k].get<double>(), unit["rvec"][k].get<double>(), 1e-9);
    }
}
