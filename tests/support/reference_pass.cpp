#include "reference_pass.h"

#include <opencv2/imgproc.hpp>

cv::Mat referenceBackgroundBuffer(const cv::Mat& frame) {
    const int w = frame.cols, h = frame.rows;
    cv::Mat buffer(h, w, CV_8UC3);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            for (int k = 0; k < 3; ++k)
                buffer.data[(y * w + x) * 3 + k] = frame.data[((h - 1 - y) * w + x) * 3 + (2 - k)];
    return buffer;
}

cv::Mat referenceOverlay(const cv::Mat& resized, const cv::Mat& picture,
                         const std::vector<Marker>& markers,
                         const std::vector<cv::Mat>& canonicalMarkers) {
    cv::Mat final = resized.clone();
    for (size_t i = 0; i < markers.size(); ++i) {
        double m[9] = {static_cast<double>(canonicalMarkers[i].cols) / picture.cols,
                       0,
                       0,
                       0,
                       static_cast<double>(canonicalMarkers[i].rows) / picture.rows,
                       0,
                       0,
                       0,
                       1};
        cv::Mat M(3, 3, CV_64F, m);
        M = markers[i].fromCanonical * M;
        cv::Mat layer;
        cv::warpPerspective(picture, layer, M, resized.size(), cv::INTER_LINEAR,
                            cv::BORDER_CONSTANT, cv::Scalar::all(0));
        for (int x = 0; x < resized.cols; ++x) {
            for (int y = 0; y < resized.rows; ++y) {
                const cv::Vec3b& pixel = layer.at<cv::Vec3b>(y, x);
                if (pixel[0] != 0) final.at<cv::Vec3b>(y, x) = pixel;
            }
        }
    }
    return final;
}
