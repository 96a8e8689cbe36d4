/*
 * Detects markers in a grey frame and composes the images to show, with plain loops and
 * whole-frame OpenCV calls. referenceDetectMarkers thresholds the frame, traces contours, keeps
 * four-sided candidates, drops near duplicates, straightens each remaining one to a 100 by 100
 * image and reads its id from the binarised cells. Its two outputs run in parallel:
 * canonicalMarkers[i] belongs to markers[i]. referenceOverlay relies on that pairing and on the
 * fromCanonical matrix set on the way.
 */
#include "reference_pass.h"

#include <opencv2/imgproc.hpp>

#include "bit_grid.h"
#include "candidates.h"
#include "contours.h"
#include "detect_markers.h"
#include "near_duplicates.h"

using namespace arv::detail;

namespace {

void plainFindCandidates(const std::vector<Contour>& contours, std::vector<Marker>& candidates) {
    std::vector<cv::Point> approxCurve;
    for (const Contour& contour : contours) {
        // The tolerance grows with the contour: 400 points allow the outline to deviate by 20
        // pixels.
        cv::approxPolyDP(contour, approxCurve, static_cast<double>(contour.size()) * 0.05, true);
        if (approxCurve.size() != 4 || !cv::isContourConvex(approxCurve)) continue;
        float minDist = 1e11f;
        for (size_t j = 0; j < 4; ++j) {
            const cv::Point side = approxCurve[j] - approxCurve[(j + 1) % 4];
            minDist = std::min(minDist, static_cast<float>(side.dot(side)));
        }
        // The shortest side decides, so a long but very thin quadrilateral is dropped too. Both
        // values are squared lengths.
        if (kMinSquaredSideLength > minDist) continue;
        Marker m;
        m.corners = approxCurve;
        // Swapping the second and fourth corners reverses the direction of travel and keeps the
        // first corner. Corners running the other way would give a mirrored canonical image, which
        // no quarter turn in plainIdentifyMarkers could undo.
        if (cornerOrientation(m.corners) < 0.0) std::swap(m.corners[1], m.corners[3]);
        candidates.push_back(m);
    }
}

void plainCanonicalImages(const cv::Mat& gray, std::vector<Marker>& markers,
                          std::vector<cv::Mat>& canonicalMarkers) {
    // The corners go to the centres of the outermost pixels, 0 and 99, of the 100 by 100 image, in
    // the same direction of travel as the candidates' corners.
    const std::vector<cv::Point2f> square{{0, 0}, {99, 0}, {99, 99}, {0, 99}};
    for (Marker& marker : markers) {
        const std::vector<cv::Point2f> points(marker.corners.begin(), marker.corners.end());
        marker.toCanonical = cv::getPerspectiveTransform(points, square);
        cv::invert(marker.toCanonical, marker.fromCanonical, cv::DECOMP_LU);
        cv::Mat canonicalMarker;
        cv::warpPerspective(gray, canonicalMarker, marker.toCanonical, {100, 100}, cv::INTER_LINEAR,
                            cv::BORDER_CONSTANT, cv::Scalar(0));
        canonicalMarkers.push_back(canonicalMarker);
    }
}

}  // namespace

cv::Mat referenceReadBitGrid(const cv::Mat& canonicalMarker) {
    // A 100-pixel image gives 100 / 7 = 14 pixels a cell. The + 1 below skips the border, one cell
    // wide, so bit (0, 0) is read from pixels 14 to 27.
    const int cellSize = canonicalMarker.rows / 7;
    cv::Mat bitMatrix = cv::Mat::zeros(kBitGridSize, kBitGridSize, CV_8UC1);
    for (int y = 0; y < kBitGridSize; ++y) {
        for (int x = 0; x < kBitGridSize; ++x) {
            const cv::Mat cell = canonicalMarker(
                cv::Rect((x + 1) * cellSize, (y + 1) * cellSize, cellSize, cellSize));
            // A cell of 14 by 14 has 196 pixels: 99 white ones make a 1, while an even split of 98
            // leaves a 0.
            if (cv::countNonZero(cell) > cellSize * cellSize / 2) bitMatrix.at<uchar>(y, x) = 1;
        }
    }
    return bitMatrix;
}

namespace {

void plainIdentifyMarkers(const std::vector<cv::Mat>& canonicalMarkers,
                          std::vector<Marker>& markers) {
    for (size_t i = 0; i < canonicalMarkers.size(); ++i) {
        cv::Mat rotations[4];
        rotations[0] = referenceReadBitGrid(canonicalMarkers[i]);
        int bestDistance = bitGridDistance(rotations[0]);
        int bestRotation = 0;
        for (int r = 1; r < 4; ++r) {
            rotations[r] = rotateBitGrid(rotations[r - 1]);
            const int distance = bitGridDistance(rotations[r]);
            // The strict comparison keeps the earliest rotation on a tie.
            if (distance < bestDistance) {
                bestDistance = distance;
                bestRotation = r;
            }
        }
        // Only a distance of 0 in one of the four rotations yields an identifier; other markers
        // stay in the list with id -1, so the indices still match canonicalMarkers.
        markers[i].id = bestDistance == 0 ? bitGridIdentifier(rotations[bestRotation]) : -1;
    }
}

}  // namespace

void referenceDetectMarkers(const cv::Mat& gray, std::vector<Marker>& markers,
                            std::vector<cv::Mat>& canonicalMarkers) {
    markers.clear();
    canonicalMarkers.clear();
    cv::Mat bw;
    // The inverted threshold turns pixels at least 7 below their local weighted mean white,
    // because findContours traces nonzero regions and the marker's ink is dark.
    cv::adaptiveThreshold(gray, bw, 255.0, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY_INV, 7,
                          7.0);
    std::vector<Contour> allContours, contours;
    cv::findContours(bw, allContours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
    for (const Contour& contour : allContours)
        if (static_cast<int>(contour.size()) > kMinContourPoints) contours.push_back(contour);
    std::vector<Marker> candidates;
    plainFindCandidates(contours, candidates);
    removeNearDuplicates(candidates, markers);
    plainCanonicalImages(gray, markers, canonicalMarkers);
    // With THRESH_OTSU the level is computed from each image and the 125 is ignored. This has to
    // come before identification, which counts nonzero pixels.
    for (cv::Mat& canonicalMarker : canonicalMarkers)
        cv::threshold(canonicalMarker, canonicalMarker, 125.0, 255.0,
                      cv::THRESH_BINARY | cv::THRESH_OTSU);
    plainIdentifyMarkers(canonicalMarkers, markers);
}

cv::Mat referenceBackgroundBuffer(const cv::Mat& frame) {
    // Bytes are addressed as (row * w + x) * 3, so the frame must be a continuous 8-bit image of
    // three channels, without padding between rows.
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
        // Scales picture coordinates to canonical ones: with a picture 400 wide and 100 canonical
        // columns the factor is 0.25, and x = 200 lands at 50.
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
        // Applied right to left: picture to canonical image, then canonical image to frame.
        M = markers[i].fromCanonical * M;
        cv::Mat layer;
        cv::warpPerspective(picture, layer, M, resized.size(), cv::INTER_LINEAR,
                            cv::BORDER_CONSTANT, cv::Scalar::all(0));
        for (int x = 0; x < resized.cols; ++x) {
            for (int y = 0; y < resized.rows; ++y) {
                const cv::Vec3b& pixel = layer.at<cv::Vec3b>(y, x);
                // Outside the warped picture the layer is 0, so the frame stays visible there.
                // Where two markers overlap, the later one in the list wins.
                if (pixel[0] != 0) final.at<cv::Vec3b>(y, x) = pixel;
            }
        }
    }
    return final;
}
