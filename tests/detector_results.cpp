// detector_results: what arv::Detector finds in image files, at full precision, for the Python
// module's tests to compare with what it gives for the same pixels.
//
// Usage: detector_results [--robust] [--pose] [--mirror] [--smooth] [--marker-side S]
//                         [--camera FILE] IMAGE...
// The images go through one detector in order, as the frames of one input. Each marker is a
// line "IMAGE ID ROTATION SYMMETRIC ERASED CONFIDENCE X0 Y0 X1 Y1 X2 Y2 X3 Y3 CX CY", IMAGE its
// image's index, followed by " RX RY RZ TX TY TZ ERROR" when it has a pose. Images are read
// as stored (grey stays grey, an alpha channel stays).
#include <arviewer/detector.h>

#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

using namespace arv;

namespace {

struct Request {
    arv::DetectorOptions options;
    std::vector<std::string> images;
};

// False, with the reason in problem, when the arguments are not a request.
bool parseRequest(int argc, char** argv, Request& request, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--robust") {
            request.options.mode = arv::DetectionMode::Robust;
        } else if (arg == "--pose") {
            request.options.pose = true;
        } else if (arg == "--mirror") {
            request.options.mirror = true;
        } else if (arg == "--smooth") {
            request.options.smooth = true;
        } else if (arg == "--marker-side" && hasValue) {
            request.options.markerSide = std::atof(argv[++i]);
        } else if (arg == "--camera" && hasValue) {
            arv::CameraModel camera;
            if (!readCameraFile(argv[++i], camera, problem)) return false;
            request.options.camera = camera;
        } else if (arg.rfind("--", 0) == 0) {
            problem = "unknown option " + arg;
            return false;
        } else {
            request.images.push_back(arg);
        }
    }
    if (request.images.empty()) problem = "no IMAGE given";
    return problem.empty();
}

// Seventeen significant digits tell every double apart.
void printDetection(size_t image, const arv::Detection& d) {
    std::printf("%zu %d %d %d %d %.17g", image, d.id, d.rotation, d.symmetric ? 1 : 0, d.erased,
                d.confidence);
    for (const cv::Point2d& corner : d.corners) std::printf(" %.17g %.17g", corner.x, corner.y);
    std::printf(" %.17g %.17g", d.center.x, d.center.y);
    if (d.pose) {
        const cv::Vec3d &r = d.pose->rvec, &t = d.pose->tvec;
        std::printf(" %.17g %.17g %.17g %.17g %.17g %.17g %.17g", r[0], r[1], r[2], t[0], t[1],
                    t[2], d.pose->error);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Request request;
    std::string problem;
    if (!parseRequest(argc, argv, request, problem)) {
        std::fprintf(stderr, "detector_results: %s\n", problem.c_str());
        return 2;
    }
    arv::Detector detector(request.options);
    for (size_t i = 0; i < request.images.size(); ++i) {
        const cv::Mat image = cv::imread(request.images[i], cv::IMREAD_UNCHANGED);
        if (image.empty()) {
            std::fprintf(stderr, "detector_results: cannot read %s\n", request.images[i].c_str());
            return 1;
        }
        for (const arv::Detection& detection : detector.detect(image)) printDetection(i, detection);
    }
    return 0;
}
