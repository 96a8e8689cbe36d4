#include "picture_overlay.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "canonical.h"

cv::Mat pictureToFrame(cv::Size pictureSize, cv::Size canonicalSize, const cv::Mat& fromCanonical) {
    double m[9] = {static_cast<double>(canonicalSize.width) / pictureSize.width,
                   0,
                   0,
                   0,
                   static_cast<double>(canonicalSize.height) / pictureSize.height,
                   0,
                   0,
                   0,
                   1};
    return fromCanonical * cv::Mat(3, 3, CV_64F, m);
}

cv::Rect warpedPictureBounds(const cv::Mat& pictureToFrame, cv::Size pictureSize,
                             cv::Size frameSize) {
    const cv::Rect frame(cv::Point(0, 0), frameSize);
    // Bilinear sampling lets source pixels up to one away from the picture blend in.
    const double left = -1.0, top = -1.0, right = pictureSize.width, bottom = pictureSize.height;
    const cv::Matx33d M(pictureToFrame);
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const cv::Vec3d& corner : {cv::Vec3d(left, top, 1), cv::Vec3d(right, top, 1),
                                    cv::Vec3d(right, bottom, 1), cv::Vec3d(left, bottom, 1)}) {
        const cv::Vec3d p = M * corner;
        // A corner on or behind the horizon: the picture's image is unbounded.
        if (!(p[2] > 0.0)) return frame;
        const double x = p[0] / p[2], y = p[1] / p[2];
        if (!std::isfinite(x) || !std::isfinite(y)) return frame;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const double limit = 1e6;  // keeps the integer conversion defined
    const int x0 = static_cast<int>(std::floor(std::max(minX, -limit))) - 1;
    const int y0 = static_cast<int>(std::floor(std::max(minY, -limit))) - 1;
    const int x1 = static_cast<int>(std::ceil(std::min(maxX, limit))) + 2;
    const int y1 = static_cast<int>(std::ceil(std::min(maxY, limit))) + 2;
    return cv::Rect(cv::Point(x0, y0), cv::Point(x1, y1)) & frame;
}

void pastePictureOverMarkers(const cv::Mat& resized, const cv::Mat& picture,
                             const std::vector<arv::detail::Marker>& markers,
                             const std::vector<cv::Mat>& canonicalMarkers, cv::Mat& composite) {
    composite = resized.clone();
    cv::Mat layer, blue, opaque;
    for (size_t i = 0; i < markers.size(); ++i) {
        // The robust mode makes no canonical images: its markers map onto the standard square.
        const cv::Size canonicalSize =
            i < canonicalMarkers.size()
                ? canonicalMarkers[i].size()
                : cv::Size(arv::detail::kCanonicalSize, arv::detail::kCanonicalSize);
        const cv::Mat M = pictureToFrame(picture.size(), canonicalSize, markers[i].fromCanonical);
        const cv::Rect region = warpedPictureBounds(M, picture.size(), resized.size());
        if (region.empty()) continue;
        // Warp into the region alone. The frame-to-picture map is the inverse that a whole-frame
        // warp would use, shifted to start at the region's corner, so that each pixel samples
        // the picture where the whole-frame warp would.
        cv::Mat frameToPicture;
        cv::invert(M, frameToPicture, cv::DECOMP_LU);
        const cv::Matx33d shift(1, 0, region.x, 0, 1, region.y, 0, 0, 1);
        cv::warpPerspective(picture, layer, frameToPicture * cv::Mat(shift), region.size(),
                            cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                            cv::Scalar::all(0));
        cv::extractChannel(layer, blue, 0);
        cv::compare(blue, 0, opaque, cv::CMP_NE);
        layer.copyTo(composite(region), opaque);
    }
}
