#pragma once

/// @file
/// Boards: several markers printed at known places on one sheet (arv::BoardMarker), and the
/// sheet's pose from all of its markers seen in an image at once (arv::boardPose).

#include <arviewer/camera.h>
#include <arviewer/detection.h>
#include <arviewer/pose.h>

#include <array>
#include <optional>
#include <vector>

namespace arv {

/// One marker of a board, where it is printed on the sheet. The board's frame lies in the
/// sheet: its x and y axes are the markers' (x toward their printed right edge, y toward their
/// printed top edge), z out of the printed face; its origin is wherever the centres are measured
/// from. So the marker's own frame (see MarkerPose) is the board's moved to center.
struct BoardMarker {
    /// The marker's identifier, 0 to 1023.
    int id = 0;
    /// The centre of its black square in the board's plane (x, y), in the board's unit.
    std::array<double, 2> center{};
    /// Its black square's side, in the board's unit; above 0.
    double side = 0.0;
};

/// Where a board is, and which of its markers say so.
struct BoardPose {
    /// The board frame's pose in the camera's, translations in the board's unit; error is the
    /// RMS distance, in pixels, of the corners used from where the pose puts them.
    MarkerPose pose;
    /// The ids of the markers whose corners the pose was fitted to, in the order found lists
    /// them: the board's markers that were found, less those that the others showed to be
    /// plainly out of place.
    std::vector<int> ids;
};

/// The pose of a board from the markers found in one image, all their corners fitted at once:
/// steadier than any one marker's pose, and held while any one of them is seen. found is what
/// Detector::detect returned in the robust mode (corners from the printed top-left corner,
/// clockwise), camera the camera of the image they were found in (the detector's camera scaled
/// to the image, or guessedCamera of it), lens distortion included. Detections of ids not on
/// the board are ignored.
///
/// Each marker's corners alone give a pose that the whole board's starts from (of a detection
/// with a pose, the tilt nearest it, which the Detector follows from image to image); the
/// start that the most markers agree with is refined over the corners of all the markers that
/// agree with it (Levenberg-Marquardt). A marker disagrees when its corners lie farther from
/// where the pose puts them than a few pixels or a twentieth of its side, whichever is more: a
/// misread or a copy elsewhere, left out. With a single marker the pose is that marker's.
/// None when no marker of the board was found, or none admits a pose.
std::optional<BoardPose> boardPose(const std::vector<BoardMarker>& board,
                                   const std::vector<Detection>& found, const CameraModel& camera);

}  // namespace arv
