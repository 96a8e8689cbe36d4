// The viewer with --pose through a camera with lens distortion, driven under Xvfb on clips
// rendered through a pinhole and then bent by the lens: the window shows the frame straightened
// and every model stands on its marker there, near the corners as in the middle; a recording
// holds what the window shows.
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "lens_distortion.h"
#include "lens_undistortion.h"
#include "support/model_silhouette.h"
#include "support/printed_scenes.h"
#include "support/test_video.h"
#include "support/viewer_process.h"

using namespace arv;
using namespace arv::detail;

namespace {

const std::string kWorkDir = RUNTIME_DATA_DIR;

// A webcam's 640x360 frame: horizontal field of view of 53 degrees, lens bent by k1.
CameraModel lensCamera(double k1) {
    CameraModel camera = pinholeCamera(640, 640, 319.5, 179.5, kSceneSize);
    camera.distortion.at<double>(0) = k1;
    return camera;
}

struct TrueMarker {
    int id;
    cv::Point2d centre;  // where the lens shows the marker's centre
    cv::Matx33d R;
    cv::Vec3d t;
};

// Facing the camera, the top edge leaning 30 degrees away, turned 15 degrees in its plane: the
// model stands out of the marker toward the camera, inside the frame.
const cv::Matx33d kLeaning =
    cv::Matx33d(1, 0, 0, 0, -1, 0, 0, 0, -1) * rotation({1, 0, 0}, -30) * rotation({0, 0, 1}, 15);
// Marker sides from the camera: 80 pixels across in the middle of the frame.
constexpr double kDepth = 8.0;

// One marker in the middle of the frame and one near each corner, where the lens bends most.
std::vector<TrueMarker> placeMarkers(const CameraModel& lens) {
    std::vector<TrueMarker> markers{{433, {319.5, 179.5}, kLeaning, {}},
                                    {77, {66, 62}, kLeaning, {}},
                                    {290, {574, 62}, kLeaning, {}},
                                    {611, {574, 298}, kLeaning, {}},
                                    {902, {66, 298}, kLeaning, {}}};
    for (TrueMarker& marker : markers) {
        std::vector<cv::Point2d> ray;
        cv::undistortPoints(std::vector<cv::Point2d>{marker.centre}, ray, lens.cameraMatrix,
                            lens.distortion);
        marker.t = {ray[0].x * kDepth, ray[0].y * kDepth, kDepth};
    }
    return markers;
}

// Eight frames of the markers over a green textured ground, unlike the model's fur.
std::string writeClip(const TempDir& dir, const CameraModel& lens,
                      const std::vector<TrueMarker>& markers) {
    const LensDistortion distortion(lens);
    CameraModel pinhole;
    pinhole.cameraMatrix = distortion.canvasCamera();
    cv::Mat grey = texturedBackground(3, 150.0, distortion.canvasSize());
    for (const TrueMarker& marker : markers)
        pasteOnBorder(grey, printedMarker(marker.id),
                      projectedMarkerCorners(marker.R, marker.t, 1.0, pinhole));
    cv::Mat canvas;
    cv::Mat tint[] = {grey * 0.3, grey, grey * 0.4};
    cv::merge(tint, 3, canvas);
    cv::Mat print = cv::Mat(grey < 100) | cv::Mat(grey > 200);  // black and white stay so
    cv::Mat greyColour;
    cv::cvtColor(grey, greyColour, cv::COLOR_GRAY2BGR);
    greyColour.copyTo(canvas, print);
    const std::string path = dir.file("clip.avi");
    writeVideo(path, std::vector<cv::Mat>(8, photograph(distortion.distort(canvas))));
    return path;
}

// A clip through the lens of k1 with its camera file, and the truth about it.
struct LensScene {
    CameraModel lens;
    std::vector<TrueMarker> markers;
    std::string cameraFile, clip;
};

LensScene writeLensScene(const TempDir& dir, double k1) {
    LensScene scene{lensCamera(k1), placeMarkers(lensCamera(k1)), dir.file("camera.yml"), ""};
    EXPECT_TRUE(writeCameraFile(scene.cameraFile, scene.lens, 0.0));
    scene.clip = writeClip(dir, scene.lens, scene.markers);
    return scene;
}

// A frame of the clip as the straightened view sees it.
cv::Mat straightened(const LensScene& scene, const cv::Mat& frame) {
    cv::Mat seen;
    cv::undistort(frame, seen, scene.lens.cameraMatrix, scene.lens.distortion,
                  straightenedCamera(scene.lens).cameraMatrix);
    return seen;
}

// How far the window's straightened frame may lie from cv::undistort's, in grey levels. The
// GPU blends the frame at its own precision where cv::undistort's maps hold 1/32 pixel, and its
// mesh follows the lens within a tenth of a pixel: on the print's sharpest edges (up to some
// 120 grey levels a pixel) a pixel may differ by a dozen levels, while on the whole they agree
// to far less than one level. Drawn unstraightened, the frame lies many levels off on average.
constexpr double kMeanBlendDifference = 1.0;
constexpr double kLargestBlendDifference = 16.0;

struct Difference {
    double mean = 0;     // over the pixels and channels
    double largest = 0;  // in any channel
};

// How two pictures differ where mask is set.
Difference differenceWhere(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    Difference found;
    found.mean = cv::sum(cv::mean(difference, mask))[0] / difference.channels();
    // Each pixel's largest channel, one value a pixel.
    cv::Mat largest;
    cv::reduce(difference.reshape(1, static_cast<int>(difference.total())), largest, 1,
               cv::REDUCE_MAX);
    cv::minMaxLoc(largest.reshape(1, difference.rows), nullptr, &found.largest, nullptr, nullptr,
                  mask);
    return found;
}

// Beyond a model's true outline, how far the one drawn for it is looked for (pixels).
constexpr int kSearchMargin = 15;

// Where the true pose puts each marker's model in the straightened view: its footprint centred
// on the marker's true centre there.
std::vector<cv::Mat> trueModels(const ViewerModel& model, const LensScene& scene) {
    std::vector<cv::Mat> silhouettes;
    for (const TrueMarker& marker : scene.markers)
        silhouettes.push_back(
            modelSilhouette(model, marker.R, marker.t, straightenedCamera(scene.lens), kSceneSize));
    return silhouettes;
}

// Where the models may be drawn: their true outlines widened by the search margin.
cv::Mat aroundModels(const std::vector<cv::Mat>& silhouettes) {
    cv::Mat around = cv::Mat::zeros(kSceneSize, CV_8UC1);
    for (const cv::Mat& silhouette : silhouettes) {
        cv::Mat widened;
        cv::dilate(silhouette, widened, cv::Mat(), cv::Point(-1, -1), kSearchMargin);
        around |= widened;
    }
    return around;
}

// The viewer on the clip until its last frame is on screen (all eight frames and two passes
// of the last, every marker's centre printed in each): the window and what it printed.
struct ViewerRun {
    cv::Mat window;
    std::string output;
};

ViewerRun runViewer(const std::string& clip, const std::string& cameraFile, size_t markers) {
    ViewerProcess viewer({"--pose", "--camera-file", cameraFile, clip}, kWorkDir);
    const unsigned long window = viewer.waitForWindow();
    viewer.waitForLines(10 * markers);
    ViewerRun run{viewer.screenshot(window), ""};
    viewer.pressKey(window, "Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    run.output = viewer.output();
    return run;
}

// The vertex of the parabola through three equally spaced scores, from the middle one.
double peakOffset(float before, float at, float after) {
    const double curvature = before - 2.0 * at + after;
    return curvature < 0 ? 0.5 * (before - after) / curvature : 0.0;
}

// How far the drawn model lies from where the truth puts it: the shift that lays the true
// outline best over the drawn one, to a fraction of a pixel. Matching whole outlines rather
// than taking centres keeps the fur's gaps (where it looks like the paper) from pulling. Both
// are widened by the search margin, so that a model the window's edge cuts may be found
// beyond that edge too.
cv::Point2d drawnOffset(const cv::Mat& drawn, const cv::Mat& truth) {
    const auto widened = [](const cv::Mat& mask) {
        cv::Mat wide;
        cv::copyMakeBorder(mask, wide, kSearchMargin, kSearchMargin, kSearchMargin, kSearchMargin,
                           cv::BORDER_CONSTANT, cv::Scalar(0));
        wide.convertTo(wide, CV_32F);
        return wide;
    };
    const cv::Mat wideDrawn = widened(drawn), wideTruth = widened(truth);
    const cv::Rect outline = cv::boundingRect(wideTruth > 0);
    const cv::Point margin(kSearchMargin, kSearchMargin);
    const cv::Rect searched(outline.tl() - margin, outline.br() + margin);
    cv::Mat scores;
    cv::matchTemplate(wideDrawn(searched), wideTruth(outline), scores, cv::TM_CCORR_NORMED);
    cv::Point best;
    cv::minMaxLoc(scores, nullptr, nullptr, nullptr, &best);
    cv::Point2d offset = best - margin;
    if (best.x > 0 && best.x + 1 < scores.cols)
        offset.x += peakOffset(scores.at<float>(best.y, best.x - 1), scores.at<float>(best),
                               scores.at<float>(best.y, best.x + 1));
    if (best.y > 0 && best.y + 1 < scores.rows)
        offset.y += peakOffset(scores.at<float>(best.y - 1, best.x), scores.at<float>(best),
                               scores.at<float>(best.y + 1, best.x));
    return offset;
}

// How far a printed centre (whole pixels, the corners' centre rather than the projected one)
// may lie from the lens's own: less than the straightened view moves any of them.
constexpr double kCentreTolerance = 3.0;

bool printsCentreNear(const std::string& output, const cv::Point2d& centre) {
    std::istringstream lines(output);
    std::string word;
    cv::Point2d printed;
    while (lines >> word >> printed.x >> printed.y)
        if (word == "markerCenter:" && cv::norm(printed - centre) <= kCentreTolerance) return true;
    return false;
}

}  // namespace

TEST(ViewerLens, ModelsStandOnTheirMarkersInTheStraightenedFrame) {
    const ViewerModel model = loadViewerModel(kWorkDir + "/bunny.3DS");
    ASSERT_FALSE(model.triangles.empty());
    for (const double k1 : {-0.4, -0.3, -0.15, 0.0, 0.15, 0.3}) {
        SCOPED_TRACE(testing::Message() << "k1 " << k1);
        const TempDir dir;
        const LensScene scene = writeLensScene(dir, k1);
        const ViewerRun run = runViewer(scene.clip, scene.cameraFile, scene.markers.size());
        ASSERT_EQ(run.window.size(), kSceneSize);

        // The background is the frame as the straightened view sees it...
        const cv::Mat expected = straightened(scene, readVideo(scene.clip).back());
        const std::vector<cv::Mat> truths = trueModels(model, scene);
        const Difference background = differenceWhere(run.window, expected, ~aroundModels(truths));
        EXPECT_LE(background.mean, kMeanBlendDifference);
        EXPECT_LE(background.largest, kLargestBlendDifference);
        const cv::Mat drawn = drawnSilhouettes(run.window, expected);
        for (size_t i = 0; i < scene.markers.size(); ++i) {
            const TrueMarker& marker = scene.markers[i];
            SCOPED_TRACE(testing::Message() << "marker " << marker.id);
            // ...each model stands where its marker's true pose puts it in that view...
            const cv::Point2d offset = drawnOffset(drawn, truths[i]);
            EXPECT_LE(cv::norm(offset), 2.0) << "drawn " << offset << " px off";
            // ...and the printed centre stays the lens's own.
            EXPECT_TRUE(printsCentreNear(run.output, marker.centre)) << run.output.substr(0, 300);
        }
    }
}

// Each frame is recorded as the window shows it: straightened, with the models.
TEST(ViewerLens, RecordingHoldsTheStraightenedFrames) {
    const ViewerModel model = loadViewerModel(kWorkDir + "/bunny.3DS");
    ASSERT_FALSE(model.triangles.empty());
    const TempDir dir;
    const LensScene scene = writeLensScene(dir, -0.3);
    const std::string recording = dir.file("recording.avi");
    ViewerProcess viewer(
        {"--pose", "--camera-file", scene.cameraFile, "--record", recording, scene.clip}, kWorkDir);
    EXPECT_EQ(viewer.waitForExit(), 0);
    const std::vector<cv::Mat> recorded = readVideo(recording);
    const std::vector<cv::Mat> clip = readVideo(scene.clip);
    ASSERT_EQ(recorded.size(), clip.size());
    const cv::Mat last = recorded.back(), expected = straightened(scene, clip.back());
    ASSERT_EQ(last.size(), expected.size());
    cv::Mat difference;
    cv::absdiff(last, expected, difference);
    const std::vector<cv::Mat> truths = trueModels(model, scene);
    // Motion JPEG is lossy: the frame itself agrees on average, not pixel for pixel...
    EXPECT_LE(cv::mean(difference, ~aroundModels(truths))[1], 3.0);
    // ...and the models cover most of where they belong.
    cv::Mat changed;
    cv::cvtColor(difference, changed, cv::COLOR_BGR2GRAY);
    for (const cv::Mat& truth : truths)
        EXPECT_GT(cv::countNonZero((changed > 40) & truth), cv::countNonZero(truth) / 2);
}
