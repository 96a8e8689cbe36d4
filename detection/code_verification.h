#pragma once

#include <opencv2/core.hpp>

#include "cell_sampling.h"

namespace arv::detail {

// A marker's code cells as read: 5 by 5 (CV_8UC1), 1 white, 0 black, kUnknownCell where the
// cell's tone could not be told (too near the cut, brighter than the paper or around a cell
// that is, darker than the ink, saturated by a highlight, where a highlight's glow leaves ink
// and paper apart too little, outside the image), kCoveredCell where something laid over the
// print from outside it may hide the cell, rows and columns as sampled. clearance is the
// smallest distance of a read cell from the cut, as a share of the ink-paper difference.
// unclearCells counts the border's and the code's unknown cells that lie in the image.
// confidence is the weakest code cell's margin: the distance of its tone from the cut, on the
// side it was read as, as a share of half the ink-paper difference, capped at 1; 0 where a code
// cell was not read.
struct CodeReading {
    cv::Mat cells;
    float clearance = 0.0f;
    float confidence = 0.0f;
    int unclearCells = 0;
    bool covered = false;  // some cells hidden by something laid over the print
};

// Reads the code cells of a marker, or refuses what does not look like a printed marker. Each
// cell is judged against the ink and paper expected where it lies (MarkerLight, fitted from
// the border and margin rings), so that light falling off across the marker or a shadow's
// edge over it does not move the cut; a highlight's glow, fitted to the cells, is taken off
// before they are judged. Every border cell must read as ink, or unknown, and enough of them
// ink; every margin cell in the image must lie on the paper side, but for those that a patch
// reaching in over the print's edge hides (a finger, in a marker seen whole: covered margin and
// border cells in one run each, and the cells inward of them); ink and paper must differ
// clearly; the code's black cells must be of the border's ink; and few code cells may be
// unknown.
bool readVerifiedCode(const CellValues& cells, CodeReading& reading);

}  // namespace arv::detail
