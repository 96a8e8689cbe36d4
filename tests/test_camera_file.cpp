// The camera file: what arcalibrate writes and what cv::FileStorage writes for OpenCV's
// calibration sample, in every format and mode, reads back as the same camera, anything else is
// refused with a reason, and a camera follows its images when they are resized.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "camera_file_fields.h"
#include "camera_model.h"
#include "support/test_video.h"

using namespace arv;
using namespace arv::detail;

namespace {

// The reference camera that the tests write, spell out as text or expect back. Its focal lengths
// and principal point are multiples of an eighth (358.125 is 2865/8), so they are exact in binary,
// even as floats. Every call builds a new distortion matrix, so a test may convert its copy in
// place without changing what another call returns.
CameraModel sampleCamera() {
    CameraModel camera;
    camera.cameraMatrix = {812.25, 0, 641.75, 0, 809.5, 358.125, 0, 0, 1};
    // These decimals have no exact binary form, so the zero-difference checks pass only if a
    // reader yields the very double that the compiler made of the same decimal.
    camera.distortion = (cv::Mat_<double>(1, 5) << -0.28, 0.11, 0.0012, -0.0007, -0.021);
    camera.imageSize = {1280, 720};
    return camera;
}

// Compares without tolerance: reading has to give back the same bits, not nearly the same numbers.
// The distortion must come back as a row of five doubles, even from files that store it as a
// column.
void expectSameCamera(const CameraModel& read, const CameraModel& written) {
    EXPECT_EQ(read.imageSize, written.imageSize);
    EXPECT_EQ(cv::norm(cv::Mat(read.cameraMatrix), cv::Mat(written.cameraMatrix)), 0.0);
    // The size is asserted before the norm because cv::norm throws on matrices of different sizes,
    // which would end the test with an exception instead of a readable failure. cv::Size is width
    // first, so this is 5 columns by 1 row. The assertion leaves only this helper; the calling
    // test goes on.
    ASSERT_EQ(read.distortion.size(), cv::Size(5, 1));
    EXPECT_EQ(cv::norm(read.distortion, written.distortion), 0.0);
}

TEST(CameraFile, WrittenFileReadsBackAsTheSameCamera) {
    for (const std::string ending : {".yml", ".yaml", ".xml", ".json"}) {
        SCOPED_TRACE(ending);
        const TempPath path(ending);
        // The path's ending is the only thing that changes between rounds, so it alone selects the
        // format. The 0.25 is not compared afterwards, since CameraModel is all that the reader
        // fills in.
        ASSERT_TRUE(writeCameraFile(path.str(), sampleCamera(), 0.25));
        CameraModel read;
        std::string problem;
        ASSERT_TRUE(readCameraFile(path.str(), read, problem)) << problem;
        expectSameCamera(read, sampleCamera());
    }
}

// What OpenCV's calibration sample writes with its per-view data (-op -oe), through
// cv::FileStorage itself: the path's ending picks YAML, XML or JSON and, with ".gz", gzip; mode
// adds FileStorage::BASE64 or nothing; the camera's matrices are stored at the given depth.
void writeAsCalibrationSample(const std::string& path, int mode, int depth, int views) {
    const CameraModel camera = sampleCamera();
    // The storage is closed by its destructor, so the file is complete only once this function has
    // returned; callers read it after that.
    cv::FileStorage file(path, cv::FileStorage::WRITE | mode);
    file << "calibration_time"
         << "Tue 04 Jun 2024 10:21:07 CEST";
    file << "nframes" << views;
    file << "image_width" << camera.imageSize.width << "image_height" << camera.imageSize.height;
    file << "board_width" << 9 << "board_height" << 6 << "square_size" << 25.0;
    file.writeComment("flags: +fix_principal_point +zero_tangent_dist", false);
    file << "flags" << 12;
    cv::Mat matrix, distortion;
    // Only the camera's two matrices follow depth. The per-view data below keeps its own types
    // whatever the caller asks for.
    cv::Mat(camera.cameraMatrix).convertTo(matrix, depth);
    camera.distortion.reshape(1, 5).convertTo(distortion, depth);  // the sample's column
    file << "camera_matrix" << matrix << "distortion_coefficients" << distortion;
    file << "avg_reprojection_error" << 0.31;
    // A fixed seed gives the same per-view values on every run, so file sizes and failures can be
    // reproduced.
    cv::RNG random(7);
    // One row per view: an error, six pose numbers and 54 image points, one for each corner of the
    // 9x6 board. For 60 views that is 60 + 360 + 60 * 54 * 2 = 6900 numbers, which pass 64 KiB as
    // text once they average 9.5 bytes each.
    cv::Mat errors(views, 1, CV_32F), poses(views, 6, CV_64F), points(views, 54, CV_32FC2);
    random.fill(errors, cv::RNG::UNIFORM, 0.1, 0.6);
    random.fill(poses, cv::RNG::UNIFORM, -3.0, 3.0);
    random.fill(points, cv::RNG::UNIFORM, 0.0, 1280.0);
    file << "per_view_reprojection_errors" << errors;
    file.writeComment("a set of 6-tuples (rotation vector + translation vector) for each view",
                      false);
    file << "extrinsic_parameters" << poses;
    file << "image_points" << points;
}

// Covers 3 formats, with and without gzip, in 3 encodings: 18 files, each in a directory of its
// own. The trace names the combination, as the assertions are the same for all of them.
TEST(CameraFile, ReadsWhatFileStorageWritesForTheCalibrationSampleInEveryFormatAndMode) {
    constexpr int kViews = 60;
    constexpr std::uintmax_t kOldLimit = 64 * 1024;  // what such files were refused over
    const struct {
        const char* what;
        int mode, depth;
    } encodings[] = {
        {"text", 0, CV_64F},
        {"base64", cv::FileStorage::BASE64, CV_64F},
        {"base64 of floats", cv::FileStorage::BASE64, CV_32F},
    };
    for (const std::string format : {".yml", ".xml", ".json"}) {
        for (const std::string compression : {"", ".gz"}) {
            for (const auto& encoding : encodings) {
                SCOPED_TRACE(format + compression + ", " + encoding.what);
                const TempDir dir;
                const std::string path = dir.file("camera" + format + compression);
                writeAsCalibrationSample(path, encoding.mode, encoding.depth, kViews);
                // Only plain text is sure to be this long. In base64 the per-view data is 240 +
                // 2880 + 25920 = 29040 bytes, which encode to about 39 KB, and gzip shrinks files
                // too. Without this check the test could pass on files too small to exercise the
                // size it is about.
                if (compression.empty() && encoding.mode == 0) {
                    EXPECT_GT(std::filesystem::file_size(path), kOldLimit);
                }
                CameraModel read, written = sampleCamera();
                std::string problem;
                ASSERT_TRUE(readCameraFile(path, read, problem)) << problem;
                // Sends the expected coefficients through the stored depth and back, so that they
                // carry the same rounding as the file: by way of a float, -0.28 becomes about
                // -0.2800000012. With CV_64F both steps change nothing. The second step is needed
                // because cv::norm refuses matrices of different types. The camera matrix needs no
                // such treatment, as floats hold its values exactly.
                written.distortion.convertTo(written.distortion, encoding.depth);
                written.distortion.convertTo(written.distortion, CV_64F);
                expectSameCamera(read, written);
            }
        }
    }
}

// The camera's fields of a file in the layout of OpenCV's calibration sample.
struct SampleFields {
    // The fields are text so that a test can put in what no int could hold, such as 4294967296.
    // Braces fill them in this order and leave the rest at their defaults: {"0"} changes only the
    // width.
    std::string imageWidth = "1280";
    std::string matrixSide = "3";  // rows and columns
    // The same numbers as sampleCamera(), in the exponent form of YAML files: 8.1225e+02 is
    // 812.25. The two have to be changed together.
    std::string matrixData = "8.1225e+02, 0., 6.4175e+02, 0., 8.095e+02, 3.58125e+02, 0., 0., 1.";
};

// What the sample writes, its own fields and all; it writes the distortion as a column.
std::string sampleLayout(const SampleFields& fields = {}) {
    // The text starts right after the opening parenthesis, so that %YAML is the first thing in the
    // file, with no line break before it.
    std::string text = R"(%YAML:1.0
---
calibration_time: "Tue 04 Jun 2024 10:21:07 CEST"
nframes: 18
image_width: WIDTH
image_height: 720
board_width: 9
board_height: 6
square_size: 25.
flags: 0
camera_matrix: !!opencv-matrix
   rows: SIDE
   cols: SIDE
   dt: d
   data: [ DATA ]
distortion_coefficients: !!opencv-matrix
   rows: 5
   cols: 1
   dt: d
   data: [ -2.8e-01, 1.1e-01, 1.2e-03, -7.e-04, -2.1e-02 ]
avg_reprojection_error: 3.1e-01
)";
    // The match is case-sensitive, so the capital placeholder is replaced while image_width and
    // board_width keep their names.
    text = std::regex_replace(text, std::regex("WIDTH"), fields.imageWidth);
    // Replaces both occurrences, rows and cols, so the declared matrix is square. The data is set
    // separately, which lets a test declare a size that its values do not match.
    text = std::regex_replace(text, std::regex("SIDE"), fields.matrixSide);
    return std::regex_replace(text, std::regex("DATA"), fields.matrixData);
}

TEST(CameraFile, ReadsTheLayoutOfOpenCVsCalibrationSample) {
    const TempPath path(".yml");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before it is read.
    std::ofstream(path.str()) << sampleLayout();
    CameraModel read;
    std::string problem;
    ASSERT_TRUE(readCameraFile(path.str(), read, problem)) << problem;
    expectSameCamera(read, sampleCamera());
}

TEST(CameraFile, ReadsXmlWithSpaceAroundItsNumbersAsEditedByHand) {
    const TempPath path(".xml");
    // Spaces and line breaks surround the scalars, and the matrix data has doubled spaces between
    // its rows. Here the distortion is stored as a row, unlike in the sample's layout.
    std::ofstream(path.str()) << R"(<?xml version="1.0"?>
<opencv_storage>
<image_width> 1280 </image_width>
<image_height>
  720
</image_height>
<camera_matrix type_id="opencv-matrix">
  <rows> 3 </rows> <cols> 3 </cols> <dt>d</dt>
  <data> 812.25 0 641.75  0 809.5 358.125  0 0 1 </data></camera_matrix>
<distortion_coefficients type_id="opencv-matrix">
  <rows>1</rows> <cols>5</cols> <dt>d</dt>
  <data> -0.28 0.11 0.0012 -0.0007 -0.021 </data></distortion_coefficients>
</opencv_storage>
)";
    CameraModel read;
    std::string problem;
    ASSERT_TRUE(readCameraFile(path.str(), read, problem)) << problem;
    expectSameCamera(read, sampleCamera());
}

std::string repeated(const std::string& text, long long times) {
    std::string all;
    for (long long i = 0; i < times; ++i) all += text;
    return all;
}

// The bytes of text gzipped, as cv::FileStorage writes a NAME.gz file.
std::string gzipped(const std::string& text) {
    // Goes through a temporary file because the gz functions work on files.
    const TempPath path(".gz");
    gzFile file = gzopen(path.str().c_str(), "wb");
    gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
    // Closing writes out what zlib still buffers and the gzip trailer; read back any earlier, the
    // bytes would be a truncated stream.
    gzclose(file);
    std::ifstream in(path.str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The sample's layout with its camera_matrix data replaced.
std::string withMatrixData(const std::string& data) {
    // The pattern includes the first value, 8.1225, so it matches the camera matrix's list and not
    // the distortion's, and it stops at the first closing bracket. The replacement has to bring
    // its own "data:" key, which lets it switch to !!binary. Rows, cols and dt stay as they were.
    return std::regex_replace(sampleLayout(), std::regex(R"(data: \[ 8\.1225[^\]]*\])"), data);
}

TEST(CameraFile, RefusesWhatHoldsNoCameraAndSaysWhy) {
    const std::string withoutMatrix =
        std::regex_replace(sampleLayout(), std::regex("camera_matrix"), "some_matrix");
    const std::string withoutWidth =
        std::regex_replace(sampleLayout(), std::regex("image_width"), "width");
    // Only the distortion has 5 rows. Its list still holds five values, so the expected reason
    // requires the declared size to be judged before the values are counted.
    const std::string threeCoefficients =
        std::regex_replace(sampleLayout(), std::regex("rows: 5"), "rows: 3");
    const SampleFields zeroFocalLength = {
        "1280", "3", "0., 0., 6.4175e+02, 0., 8.095e+02, 3.58125e+02, 0., 0., 1."};
    // As long as the bound by itself, so joined to any other text it goes over.
    const std::string beyondTheBound(kMaxCameraFileBytes, ' ');
    // A camera with more spaces than the bound after it, a thousandth of that gzipped.
    const std::string bomb = gzipped(sampleLayout() + beyondTheBound);
    const std::string sampleGzipped = gzipped(sampleLayout());
    // The header of 3x3 doubles, base64: "1d" and spaces.
    const std::string doubles = "MWQgICAgICAgICAgICAgICAgICAgICAg";
    // Each reason is a part of the expected message, so a file refused on other grounds fails the
    // test. The width 4294967296 is 2^32, which would wrap to 0 in 32 bits. The "AAAA" added to
    // the base64 header is 3 bytes, fewer than the 8 of one double.
    const struct {
        const char* what;
        std::string contents;  // none: the file is not there
        const char* reason;
    } cases[] = {
        {"missing file", "", "cannot read"},
        {"text", "plain text, not a camera\n", "holds no named fields"},
        // A key without a name (OpenCV's own reader threw std::length_error on it).
        {"broken YAML", "%YAML:1.\n   o:5\n   :", "not YAML"},
        {"no camera_matrix", withoutMatrix, "no camera_matrix"},
        {"no image size", withoutWidth, "no image_width"},
        {"2x2 camera_matrix", sampleLayout({"1280", "2", "8.1225e+02, 0., 0., 8.095e+02"}),
         "camera_matrix is not 3x3 (it is 2x2)"},
        // Declares 80 GB of values and gives three.
        {"100000x100000 camera_matrix", sampleLayout({"1280", "100000", "1., 2., 3."}),
         "camera_matrix is not 3x3 (it is 100000x100000)"},
        {"3x3 camera_matrix of 8 values", sampleLayout({"1280", "3", "1, 0, 1, 0, 1, 1, 0, 0"}),
         "camera_matrix holds 8 values rather than 9"},
        {"3 distortion coefficients", threeCoefficients,
         "distortion_coefficients is not 4, 5, 8, 12 or 14"},
        {"zero focal length", sampleLayout(zeroFocalLength), "focal lengths"},
        {"zero image size", sampleLayout({"0"}), "no image size"},
        {"image size beyond an int", sampleLayout({"4294967296"}), "no image size"},
        // Broken files on which OpenCV's own reader crashes, and nesting that could exhaust a
        // parser's stack.
        {"cut XML declaration", "<?xml version=", "not XML"},
        {"a list for the camera matrix", "camera_matrix: " + std::string(10000, '['),
         "camera_matrix is not a matrix"},
        {"YAML nested 10000 deep", "views: " + std::string(10000, '[') + std::string(10000, ']'),
         "nested deeper"},
        {"JSON nested 10000 deep", R"({"views": )" + std::string(10000, '['), "nested deeper"},
        {"XML nested 50 deep",
         "<opencv_storage>" + repeated("<_>", 50) + repeated("</_>", 50) + "</opencv_storage>",
         "nested deeper"},
        {"nested YAML blocks", repeated("- ", 30000), "holds no named fields"},
        {"longer than a camera file", sampleLayout() + "#" + beyondTheBound + "\n", "too large"},
        {"gzipped beyond the bound", bomb, "too large"},
        {"gzip cut short", sampleGzipped.substr(0, sampleGzipped.size() / 2), "cut short"},
        {"more lists than the bound", "views: [" + repeated("[],", kMaxCameraFileValues) + "]",
         "too large"},
        {"more XML elements than the bound",
         "<opencv_storage>" + repeated("<_/>", kMaxCameraFileElements + 1), "too large"},
        {"a YAML alias", "image_width: &w 1280\nimage_height: *w\n", "aliases"},
        {"XML that is not a camera", "<?xml version=\"1.0\"?>\n<opencv_storage/>\n",
         "no camera_matrix"},
        {"JSON with text for a number",
         R"({"image_width": 640, "image_height": 360, "camera_matrix": {"rows": "3", "cols": 3,
             "data": [640, 0, 319.5, 0, 640, 179.5, 0, 0, 1]}, "distortion_coefficients":
             {"rows": 1, "cols": 5, "data": [0, 0, 0, 0, 0]}})",
         "camera_matrix rows is not a whole number"},
        {"broken JSON", R"({"image_width": 640,, })", "not JSON"},
        {"base64 with a stray character",
         withMatrixData("data: !!binary |\n      " + doubles + "#"), "not base64"},
        {"base64 of half floats",
         withMatrixData("data: !!binary |\n      MWggICAgICAgICAgICAgICAgICAgICAg"),
         "element type"},
        {"base64 cut inside a value", withMatrixData("data: !!binary |\n      " + doubles + "AAAA"),
         "cut inside a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        // The name is the same whatever the contents, so the reader has to recognise XML, JSON and
        // gzip from the bytes: "not XML" and "not JSON" are expected of a file called camera.yml.
        const std::string path = dir.file("camera.yml");
        // Empty contents leave the new directory empty, which makes the missing file. Binary mode
        // keeps the gzipped bytes unchanged.
        if (!c.contents.empty()) std::ofstream(path, std::ios::binary) << c.contents;
        CameraModel read;
        std::string problem;
        EXPECT_FALSE(readCameraFile(path, read, problem));
        EXPECT_NE(problem.find(path), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        // The message must fit on one line, even when the contents it complains about span
        // several.
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    }
}

TEST(CameraFile, ScaledCameraFollowsTheImageAsResizeMapsPixelCentres) {
    const CameraModel camera = sampleCamera();
    const CameraModel half = scaledCamera(camera, {640, 360});
    EXPECT_EQ(half.imageSize, cv::Size(640, 360));
    const cv::Matx33d& K = camera.cameraMatrix;
    const cv::Matx33d& H = half.cameraMatrix;
    // Focal lengths are distances, so they scale without the half-pixel shift: 812.25 becomes
    // 406.125.
    EXPECT_DOUBLE_EQ(H(0, 0), K(0, 0) / 2);
    EXPECT_DOUBLE_EQ(H(1, 1), K(1, 1) / 2);
    // cv::resize takes pixel centre c of the smaller image from (c + 0.5) * 2 - 0.5.
    EXPECT_DOUBLE_EQ(H(0, 2), (K(0, 2) + 0.5) / 2 - 0.5);
    // For the rows, (358.125 + 0.5) / 2 - 0.5 = 178.8125, where plain halving would give 179.0625,
    // a quarter of a pixel off.
    EXPECT_DOUBLE_EQ(H(1, 2), (K(1, 2) + 0.5) / 2 - 0.5);
    EXPECT_EQ(H(0, 1), 0.0);
    EXPECT_EQ(cv::norm(half.distortion, camera.distortion), 0.0) << "acts on normalised points";
}

// Sizes agree if one scale, rounded to whole pixels, explains both sides. 1920x1088 against
// 1920x1080 does not: the width says scale 1, yet the height is 8 rows off.
TEST(CameraFile, AspectRatioMismatchIsToldOnlyBeyondWhatRoundingExplains) {
    const struct {
        cv::Size camera, images;
        bool mismatch;
    } cases[] = {
        {{1280, 720}, {1280, 720}, false},
        {{1280, 720}, {640, 360}, false},
        {{1280, 720}, {1920, 1080}, false},
        {{1366, 768}, {640, 360}, false},  // 359.8 rows, rounded
        {{101, 100}, {50, 50}, false},     // 50.5 columns, rounded
        {{1280, 720}, {640, 480}, true},
        {{640, 480}, {1280, 720}, true},
        {{1920, 1080}, {1920, 1088}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.camera) + " for " + testing::PrintToString(c.images));
        CameraModel camera = sampleCamera();
        // Only the size is replaced; the matrix still belongs to 1280x720, which does not matter
        // for comparing proportions.
        camera.imageSize = c.camera;
        EXPECT_EQ(!aspectRatioMismatch(camera, c.images).empty(), c.mismatch);
    }
    // The message has to give both sizes and both scales: 640 / 1280 = 0.5 and 480 / 720 = 0.667
    // to three digits.
    const std::string told = aspectRatioMismatch(sampleCamera(), {640, 480});
    for (const char* part : {"1280x720", "640x480", "0.5 across, 0.667 down"})
        EXPECT_NE(told.find(part), std::string::npos) << told;
}

}  // namespace
