// A program outside the project using the installed detection library: it reads an image and
// prints every marker id it finds, one line each, in the robust mode (with the marker's distance
// from its pose, in marker sides, and again as a board of that one marker) and in the contour
// mode; given a second path, it writes the image in grey with the contour mode's markers
// outlined there.
// It has a Marker, a Quad, a drawContours and a toGray of its own, with the signatures the
// library's stages use inside: the library's header and archive must leave them to it.
#include <arviewer/arviewer.h>

#include <array>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <vector>

struct Quad {
    std::array<cv::Point2d, 4> corners;
};

struct Marker {
    int id;
    Quad quad;
};

void toGray(const cv::Mat& image, cv::Mat& gray) { cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY); }

cv::Mat drawContours(const cv::Mat& gray, const std::vector<std::vector<cv::Point>>& contours) {
    cv::Mat drawn;
    cv::cvtColor(gray, drawn, cv::COLOR_GRAY2BGR);
    cv::polylines(drawn, contours, true, cv::Scalar(0, 0, 255));
    return drawn;
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "Usage: %s IMAGE [OUTLINED.png]\n", argv[0]);
        return 2;
    }
    const cv::Mat image = cv::imread(argv[1]);
    if (image.empty()) {
        std::fprintf(stderr, "Cannot read %s\n", argv[1]);
        return 1;
    }

    arv::DetectorOptions robustOptions;
    robustOptions.mode = arv::DetectionMode::Robust;
    robustOptions.pose = true;
    arv::Detector robust(robustOptions);
    const std::vector<arv::Detection> robustFound = robust.detect(image);
    for (const arv::Detection& found : robustFound) {
        std::printf("robust %d distance %.2f\n", found.id,
                    found.pose ? cv::norm(found.pose->tvec) : -1.0);
        const std::optional<arv::BoardPose> board = arv::boardPose(
            {{found.id, {0.0, 0.0}, 1.0}}, robustFound, arv::guessedCamera(image.size()));
        std::printf("board %d distance %.2f\n", found.id,
                    board ? cv::norm(board->pose.tvec) : -1.0);
    }

    cv::Mat gray;
    toGray(image, gray);
    arv::Detector contour;
    std::vector<Marker> markers;
    for (const arv::Detection& found : contour.detect(gray)) {
        markers.push_back({found.id, {found.corners}});
        std::printf("default %d\n", found.id);
    }

    if (argc == 3) {
        std::vector<std::vector<cv::Point>> outlines;
        for (const Marker& marker : markers)
            outlines.emplace_back(marker.quad.corners.begin(), marker.quad.corners.end());
        if (!cv::imwrite(argv[2], drawContours(gray, outlines))) {
            std::fprintf(stderr, "Cannot write %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}
