// A program outside the project using the installed detection library: it reads an image and
// prints every marker id it finds, one line each, by the robust per-frame step (with the
// marker's distance from its pose, in marker sides) and by the default detection.
#include <arviewer/detection.h>

#include <cstdio>
#include <opencv2/imgcodecs.hpp>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s IMAGE\n", argv[0]);
        return 2;
    }
    const cv::Mat image = cv::imread(argv[1]);
    if (image.empty()) {
        std::fprintf(stderr, "Cannot read %s\n", argv[1]);
        return 1;
    }

    DetectionOptions options(DetectionMode::Robust);
    options.pose = true;
    FrameDetection robust;
    findMarkersInFrame(image, options, robust);
    for (size_t i = 0; i < robust.oriented.size(); ++i) {
        const std::optional<MarkerPose>& pose = robust.poses[i];
        std::printf("robust %d distance %.2f\n", robust.oriented[i].id,
                    pose ? cv::norm(pose->tvec) : -1.0);
    }

    cv::Mat resized, gray;
    scaleFrame(image, resized);
    toGray(resized, gray);
    std::vector<Marker> markers;
    std::vector<cv::Mat> canonicalMarkers;
    detectMarkers(gray, markers, canonicalMarkers);
    for (const Marker& marker : markers)
        if (marker.id >= 0) std::printf("default %d\n", marker.id);
    return 0;
}
