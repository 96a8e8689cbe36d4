/*
 * Runs one frame through scaling, grey conversion and marker search, by one of two paths, and
 * turns the results into markers, corners and poses. The grey path searches the scaled frame; the
 * robust path may search the source itself, so its measured corners are mapped back to frame
 * pixels afterwards. The caller's result object is reused between frames: the per-frame outputs
 * are emptied first, while the pose tracks carry over until they are reset.
 */
#include "frame_detection.h"

#include <opencv2/imgproc.hpp>

#include "detect_markers.h"
#include "detect_markers_robust.h"
#include "detection_trace.h"
#include "frame_mapping.h"
#include "frame_scaling.h"
#include "marker_from_oriented.h"

namespace arv::detail {

namespace {

// The default detection, keeping the grey processing frame it searched.
bool findMarkersInGrey(const cv::Mat& frame, cv::Mat& resized, cv::Mat& gray,
                       std::vector<Marker>& markers, std::vector<cv::Mat>& canonicalMarkers,
                       DetectionTrace* trace) {
    if (trace) trace->clear();
    // The trace is cleared before this test, so a refused frame doesn't keep the stages of the one
    // before.
    if (!fitsProcessingBounds(frame.size())) {
        resized.release();
        gray.release();
        markers.clear();
        canonicalMarkers.clear();
        return false;
    }
    StageTimer timer(trace);
    scaleFrame(frame, resized);
    timer.lap("scale");
    toGray(resized, gray);
    timer.lap("grey");
    detectMarkers(gray, markers, canonicalMarkers, trace);
    return true;
}

}  // namespace

bool findMarkersInFrame(const cv::Mat& frame, cv::Mat& resized, std::vector<Marker>& markers,
                        std::vector<cv::Mat>& canonicalMarkers, DetectionTrace* trace) {
    cv::Mat gray;
    return findMarkersInGrey(frame, resized, gray, markers, canonicalMarkers, trace);
}

namespace {

// Corners measured in an image of searchedSize, in pixels of the frame it was made from.
Quad inFramePixels(const Quad& measured, cv::Size frameSize, cv::Size searchedSize) {
    // With equal sizes the corners are already in frame pixels and need no mapping.
    if (searchedSize == frameSize) return measured;
    Quad corners;
    for (size_t k = 0; k < corners.size(); ++k)
        corners[k] = frameToSource(measured[k], frameSize, searchedSize);
    return corners;
}

// The robust mode measures at the source's resolution when that is finer than the
// processing frame's.
void findMarkersRobust(const cv::Mat& frame, bool scaleColour, FrameDetection& result,
                       DetectionTrace* trace) {
    StageTimer timer(trace);
    // A frame exactly kProcessingWidth wide is not searched as a source: it takes the scaling
    // branch, which fills the resized image that toGray then reads.
    const bool searchesSource = frame.cols > kProcessingWidth;
    if (searchesSource && !scaleColour) {
        result.resized.release();
        // Assigning a cv::Mat shares its pixels; for a mirrored frame this reference keeps the
        // flipped buffer alive after the caller's local is gone.
        result.unscaled = frame;
    } else {
        scaleFrame(frame, result.resized);
    }
    timer.lap("scale");
    cv::Mat gray;
    toGray(searchesSource ? frame : result.resized, gray);
    timer.lap("grey");
    std::vector<Quad> measured;
    detectMarkersRobust(gray, processingSize(frame.size()), result.oriented, measured, trace);
    // Appends in the order of oriented, so equal indices match; the lists must arrive empty.
    for (const OrientedMarker& oriented : result.oriented)
        result.markers.push_back(markerFromOriented(oriented));
    for (const Quad& corners : measured)
        result.sourceCorners.push_back(inFramePixels(corners, frame.size(), gray.size()));
}

}  // namespace

void forgetTracks(FrameDetection& result) { result.tracks = PoseTracks{}; }

CameraModel cameraForFrame(const DetectionOptions& options, cv::Size frameSize) {
    return options.camera ? scaledCamera(*options.camera, frameSize) : guessedCamera(frameSize);
}

bool findMarkersInFrame(const cv::Mat& source, const DetectionOptions& options,
                        FrameDetection& result, DetectionTrace* trace) {
    cv::Mat flipped;
    // An empty source is not flipped: flipped stays empty too, and the size check below sees the
    // same 0 x 0.
    if (options.mirror && !source.empty()) cv::flip(source, flipped, 1);
    const cv::Mat& frame = options.mirror ? flipped : source;
    result.markers.clear();
    result.canonicalMarkers.clear();
    result.oriented.clear();
    result.sourceCorners.clear();
    result.poses.clear();
    result.gray.release();
    result.unscaled.release();
    // Contour mode with poses on falls through to the robust path, because trackPoses works from
    // the oriented markers that only it fills.
    if (options.mode == DetectionMode::Contour && !options.pose)
        return findMarkersInGrey(frame, result.resized, result.gray, result.markers,
                                 result.canonicalMarkers, trace);
    if (trace) trace->clear();
    if (!fitsProcessingBounds(frame.size())) {
        result.resized.release();
        return false;
    }
    findMarkersRobust(frame, options.scaleColour, result, trace);
    if (!options.pose) return true;
    StageTimer timer(trace);
    // The camera is scaled to the processing size, the pixels oriented is given in, not to the
    // source's.
    result.poses =
        trackPoses(result.oriented, cameraForFrame(options, processingSize(frame.size())),
                   options.markerSide, options.smooth, result.tracks);
    timer.lap("pose");
    return true;
}

}  // namespace arv::detail
