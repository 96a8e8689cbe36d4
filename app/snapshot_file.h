#pragma once

#include <opencv2/core.hpp>
#include <string>

// Snapshots of the window, saved as PNG files named arviewer-snapshot-N.png.

// Creates the first arviewer-snapshot-N.png (N = 1, 2, ...) that does not exist in dir and
// returns its path: made exclusively, so that no file is ever overwritten, not even one that
// another program makes at the same moment. Empty, with the system's reason in error, when no
// file can be made there.
std::string claimSnapshotFile(const std::string& dir, std::string& error);

// Saves picture (8-bit BGR) into the next free snapshot file in dir, and returns the line that
// says so: "Saved NAME", or "Error: can't save a snapshot in DIR: REASON" (then no file is
// left behind).
std::string saveSnapshot(const cv::Mat& picture, const std::string& dir);
