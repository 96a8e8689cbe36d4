#pragma once

#include <opencv2/core.hpp>

#include "pass_rate.h"

// What a key pressed in the window does.
enum class KeyAction { None, Quit, TogglePause, Snapshot };

// Escape quits; with the heads-up display, q quits too, space pauses or goes on and s saves a
// snapshot. Every other key does nothing.
KeyAction keyAction(unsigned char key, bool hud);

// The heads-up display's state from pass to pass: the pass rate, a pause and a snapshot asked
// for by a key. Keys come between passes, when the window's back buffer holds nothing to keep,
// so what they ask for is done by the next pass, once it has drawn.
class HudState {
  public:
    PassRate rate;

    // TogglePause: a pause starts at the end of the next pass, which is the picture that stays;
    // pressed again (before or during the pause), playing goes on. Snapshot: the next pass is
    // saved once drawn.
    void press(KeyAction action);
    bool paused() const { return !pausedPicture_.empty(); }
    bool pauseDue() const { return pauseDue_; }
    // The picture that paused passes show, the pass's window before the status texts.
    void pause(cv::Mat picture);
    const cv::Mat& pausedPicture() const { return pausedPicture_; }
    // True once for each snapshot asked for.
    bool takeSnapshotRequest();

  private:
    bool pauseDue_ = false;
    cv::Mat pausedPicture_;
    bool snapshotDue_ = false;
};
