// shrinkGrey against OpenCV's area resize: the same pixels at a whole ratio; at any other the
// same picture within a grey level a pixel on average (the picture shifted by a quarter of a
// pixel differs by one and a half or more), and an even grey kept exactly.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "frame_scaling.h"
#include "grey_shrink.h"

using namespace arv::detail;

namespace {

// Texture a few source pixels across, as a photograph has at the scale markers are found at.
cv::Mat texture(cv::Size size) {
    cv::Mat grey(size, CV_8UC1);
    cv::RNG rng(7);
    rng.fill(grey, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(grey, grey, cv::Size(), 3.0);
    cv::normalize(grey, grey, 0, 255, cv::NORM_MINMAX);
    return grey;
}

}  // namespace

TEST(GreyShrink, AgreesWithTheAreaResizeAtEveryWidth) {
    struct Case {
        cv::Size source;
        double meanDifference;  // from the area resize, grey levels a pixel
    };
    const Case cases[] = {
        {{1280, 720}, 0.0}, {{1920, 1080}, 0.0}, {{1601, 901}, 1.0}, {{800, 450}, 1.0},
        {{960, 540}, 1.0},  {{1024, 576}, 1.0},  {{1366, 768}, 1.0}, {{1600, 900}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source);
        const cv::Mat source = texture(c.source);
        const cv::Size size = processingSize(c.source);
        cv::Mat shrunk, area;
        shrinkGrey(source, size, shrunk);
        cv::resize(source, area, size, 0, 0, cv::INTER_AREA);
        ASSERT_EQ(shrunk.size(), size);
        ASSERT_EQ(shrunk.type(), CV_8UC1);
        EXPECT_LE(cv::norm(shrunk, area, cv::NORM_L1) / area.total(), c.meanDifference);

        cv::Mat even;
        shrinkGrey(cv::Mat(c.source, CV_8UC1, cv::Scalar(137)), size, even);
        EXPECT_EQ(cv::countNonZero(even != 137), 0);
    }
}
