#pragma once

#include <opencv2/core.hpp>

#include "cell_sampling.h"

// How sure a reading is: the smallest distance of any cell from the ink-paper cut, as a
// fraction of the ink-paper difference.
struct CodeReading {
    cv::Mat bitGrid;  // 5 by 5, 1 for white, rows and columns as sampled
    float clearance = 0.0f;
};

// Reads the code from a marker's cells, or refuses what does not look like a printed marker:
// ink is the median of the black border ring, paper the median of the margin ring, and they
// must differ by a clear amount; every border cell must read as ink and every margin cell in
// the image as paper; every code cell must lie clearly on one side of the cut halfway between,
// and the code's black cells must be of the border's ink.
bool readVerifiedCode(const CellValues& cells, CodeReading& reading);
