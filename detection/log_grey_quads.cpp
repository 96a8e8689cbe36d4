#include "log_grey_quads.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "dark_quads.h"
#include "frame_mapping.h"
#include "local_range_threshold.h"

namespace arv::detail {

namespace {

// Half a grey level added before the logarithm keeps black finite while it leaves the ratio of
// the dimmest ink to its paper (a few levels to a few tens) as steep as it is.
constexpr double kLogOffset = 0.5;
// Ink and paper must differ by this many levels of the logarithmic image, a ratio of about 1.6
// (levels span the logarithm of 255.5 / 0.5 in 255 steps).
constexpr int kMinLogContrast = 20;
// The look is taken at this fraction of the frame's size: a quarter of the pixels to go through,
// and the squares it is for are still twice the threshold window across there.
constexpr int kShrink = 2;

// Made once: every frame's look goes through it.
const cv::Mat& logarithmTable() {
    static const cv::Mat table = [] {
        cv::Mat values(1, 256, CV_8UC1);
        const double scale = 255.0 / std::log((255.0 + kLogOffset) / kLogOffset);
        for (int grey = 0; grey < 256; ++grey)
            values.at<uchar>(grey) =
                cv::saturate_cast<uchar>(scale * std::log((grey + kLogOffset) / kLogOffset));
        return values;
    }();
    return table;
}

}  // namespace

void findDarkQuadsInLogGrey(const cv::Mat& smoothed, int minPoints, std::vector<Quad>& squares) {
    squares.clear();
    const cv::Size size(smoothed.cols / kShrink, smoothed.rows / kShrink);
    if (size.empty()) return;  // a frame a pixel thin holds no square
    // Only the frame's whole blocks of kShrink pixels: a whole ratio takes OpenCV's fast area
    // path (an odd side takes a general one at several times the cost), and the corners map
    // back from the blocks exactly; a last odd row or column is left out.
    const cv::Mat blocks = smoothed(cv::Rect(cv::Point(), size * kShrink));
    cv::Mat shrunk, logarithm, dark;
    cv::resize(blocks, shrunk, size, 0, 0, cv::INTER_AREA);
    cv::LUT(shrunk, logarithmTable(), logarithm);
    binarizeByLocalRange(logarithm, kMinLogContrast, dark);
    findSeparateDarkQuads(dark, minPoints, squares);
    for (Quad& square : squares)
        for (cv::Point2f& corner : square) corner = sourceToFrame(corner, size, blocks.size());
}

}  // namespace arv::detail
