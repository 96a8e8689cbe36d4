#pragma once

#include <arviewer/detector.h>

#include <CLI/CLI.hpp>
#include <optional>

#include "frame_detection.h"

// Command-line conventions shared by the viewer and the tools.

// The options that choose how markers are detected; the viewer and the scanner take the same.
void addDetectionOptions(CLI::App& app, arv::detail::DetectionOptions& options);

// The library's detector options for those: the same search and poses, with includeUnread as
// given (the contour mode's squares whose code was not read).
arv::DetectorOptions detectorOptions(const arv::detail::DetectionOptions& options,
                                     bool includeUnread);

// --camera N: the capture device to read, by its index; the viewer's has a default, the
// scanner reads a camera only when one is named.
void addCameraOption(CLI::App& app, int& camera);

// --threads N: worker threads the image library may use for each frame; by default 0, all of
// it on the thread that handles the frame (named by onThread in the help).
void addLibraryThreadsOption(CLI::App& app, int& threads, const std::string& onThread);
void addCameraOption(CLI::App& app, std::optional<int>& camera);

// When poses are measured with the camera of --camera-file and the source's frames are of
// another aspect ratio than its images, one line on standard error: "PROGRAM: warning:
// --camera-file with SOURCE: " and how the sizes disagree (see aspectRatioMismatch).
void warnOfCameraMismatch(const std::string& program, const arv::detail::DetectionOptions& options,
                          cv::Size frameSize, const std::string& source);
// That line (without its newline), or empty when there is nothing to warn of.
std::string cameraMismatchWarning(const std::string& program,
                                  const arv::detail::DetectionOptions& options, cv::Size frameSize,
                                  const std::string& source);

// A check for an option's text (CLI11's check): empty for a finite number above zero, else
// what is wrong with it.
std::string positiveNumber(const std::string& text);

// The program says in one line of its own what it cannot read; the image and video libraries'
// warnings and errors about the same input would only bury that line. A level the user set for
// the video decoder is kept.
void silenceLibraryWarnings();

// Parses argv (after silencing the libraries' warnings, which a camera file read while parsing
// would otherwise give): --help or -h prints the usage on standard output and ends with status 0,
// and so does --version, which prints "PROGRAM VERSION" (the detection library's version, which
// every program here shares); an unknown option or a bad value is one line on standard error
// naming it, status 2. Returns the status to end with, or -1 to go on.
int parseProgramOptions(CLI::App& app, int argc, char** argv);

// Writes one line of results to standard output whole and at once, so that a message on
// standard error never lands inside it; false when standard output cannot take it (a full
// disk, say).
bool writeOutputLine(const std::string& line);

// The status to end with once a program's output is written: status, or 1 with one line on
// standard error when standard output could not take all of it.
int finishOutput(const CLI::App& app, int status);

// The same line and status for a problem found after parsing.
int refuseUsage(const CLI::App& app, const std::string& problem);
