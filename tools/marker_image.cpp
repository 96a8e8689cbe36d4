/*
 * Draws single markers, tells which ones have a readable way up, and places printed images into
 * frames in perspective. The drawing is done in whole cells by drawMarkerImage, which markerOfSide
 * centres on a canvas of a given size. To show a print where a marker was seen,
 * printedEdgeAroundBorder extends the seen border to the paper's edge, and pasteMarker takes such
 * a quad as the place to lay the image.
 */
#include "marker_image.h"

#include <opencv2/imgproc.hpp>
#include <vector>

cv::Mat drawMarkerImage(int id, int cellPixels) {
    CV_Assert(id >= 0 && id <= arv::detail::kMaxMarkerId && cellPixels > 0);
    const int side = kMarkerImageCells * cellPixels;
    cv::Mat image(side, side, CV_8UC1, cv::Scalar(255));
    const int margin = kMarkerMarginCells * cellPixels;
    image(cv::Rect(margin, margin, side - 2 * margin, side - 2 * margin)).setTo(0);

    const cv::Mat code = arv::detail::bitGridForIdentifier(id);
    // The code starts past the margin and the border. At 10 pixels a cell that is 20, so the cell
    // in row 0, column 1 is filled from x 30, y 20.
    const int codeOrigin = (kMarkerMarginCells + kMarkerBorderCells) * cellPixels;
    for (int row = 0; row < arv::detail::kBitGridSize; ++row) {
        for (int col = 0; col < arv::detail::kBitGridSize; ++col) {
            if (!code.at<unsigned char>(row, col)) continue;
            image(cv::Rect(codeOrigin + col * cellPixels, codeOrigin + row * cellPixels, cellPixels,
                           cellPixels))
                .setTo(255);
        }
    }
    return image;
}

cv::Mat markerOfSide(int id, int side) {
    cv::Mat canvas(side, side, CV_8UC1, cv::Scalar(255));
    // The division rounds down, and a side below kMarkerImageCells gives 0 pixels a cell, which
    // fails drawMarkerImage's assertion. With 3 pixels left over, 1 goes to the left and top and 2
    // to the right and bottom.
    const cv::Mat marker = drawMarkerImage(id, side / kMarkerImageCells);
    const int offset = (side - marker.cols) / 2;
    marker.copyTo(canvas(cv::Rect(offset, offset, marker.cols, marker.rows)));
    return canvas;
}

bool isOrientableMarker(int id) {
    cv::Mat turned = arv::detail::bitGridForIdentifier(id);
    // Turns add up, so the three passes test 90, 180 and 270 degrees. A fourth would only bring
    // back the starting grid.
    for (int quarterTurns = 1; quarterTurns < 4; ++quarterTurns) {
        turned = arv::detail::rotateBitGrid(turned);
        if (arv::detail::bitGridDistance(turned) == 0) return false;
    }
    return true;
}

MarkerQuad printedEdgeAroundBorder(const MarkerQuad& border, double inset) {
    // In fractions of the image side, from the image's top-left corner.
    const float in = static_cast<float>(inset);
    const float out = 1.0f - in;
    const MarkerQuad borderInImage = {{{in, in}, {out, in}, {out, out}, {in, out}}};
    const std::vector<cv::Point2f> imageCorners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // A homography, not a scaling about the centre, because under perspective equal margins look
    // unequal. Seen straight on with inset 0.1, a border from 10 to 90 gives an edge from 0 to
    // 100.
    const cv::Mat imageToFrame = cv::getPerspectiveTransform(borderInImage.data(), border.data());
    std::vector<cv::Point2f> edge;
    cv::perspectiveTransform(imageCorners, edge, imageToFrame);
    return {edge[0], edge[1], edge[2], edge[3]};
}

// The picture is warped with replicated edges and cut out by a separately warped coverage
// mask, so that the paper edge blends into the frame instead of being darkened by the warp's
// border fill.
void pasteMarker(cv::Mat& frame, const cv::Mat& printed, const MarkerQuad& outerEdge) {
    CV_Assert(printed.type() == frame.type());
    // Pixel centres lie at whole coordinates, so the image's outer edge is half a pixel beyond its
    // first and last centres.
    const float right = printed.cols - 0.5f, bottom = printed.rows - 0.5f;
    const MarkerQuad imageCorners = {
        {{-0.5f, -0.5f}, {right, -0.5f}, {right, bottom}, {-0.5f, bottom}}};
    // Only the pixels the print can reach change: the quad's bounds and the one pixel around
    // them that linear interpolation touches.
    const cv::Rect reach =
        (cv::boundingRect(std::vector<cv::Point2f>(outerEdge.begin(), outerEdge.end())) +
         cv::Size(4, 4) - cv::Point(2, 2)) &
        cv::Rect(cv::Point(0, 0), frame.size());
    if (reach.empty()) return;
    // Applied after the homography, this shifts frame coordinates to those of reach: with reach at
    // (100, 50), frame point (120, 60) becomes (20, 10).
    const cv::Matx33d toReach(1, 0, -reach.x, 0, 1, -reach.y, 0, 0, 1);
    const cv::Mat homography =
        cv::Mat(toReach) * cv::getPerspectiveTransform(imageCorners.data(), outerEdge.data());
    cv::Mat warped, coverage, blended;
    cv::warpPerspective(printed, warped, homography, reach.size(), cv::INTER_LINEAR,
                        cv::BORDER_REPLICATE);
    cv::warpPerspective(cv::Mat(printed.size(), CV_32FC1, cv::Scalar(1.0)), coverage, homography,
                        reach.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0.0));
    const cv::Mat uncovered = 1.0 - coverage;
    cv::Mat target = frame(reach);
    cv::blendLinear(warped, target, coverage, uncovered, blended);
    // target is a view into frame with the same size and type as blended, so the copy changes the
    // frame itself.
    blended.copyTo(target);
}
