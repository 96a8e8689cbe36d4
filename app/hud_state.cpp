/*
 * Turns keys into actions and keeps what they ask for as flags, so a key press changes state alone
 * and the work waits for a later pass to collect it.
 */
#include "hud_state.h"

namespace {

constexpr unsigned char kEscapeKey = 27;

}  // namespace

KeyAction keyAction(unsigned char key, bool hud) {
    if (key == kEscapeKey) return KeyAction::Quit;
    if (!hud) return KeyAction::None;
    switch (key) {
        case 'q':
            return KeyAction::Quit;
        case ' ':
            return KeyAction::TogglePause;
        case 's':
            return KeyAction::Snapshot;
        default:
            return KeyAction::None;
    }
}

void HudState::press(KeyAction action) {
    if (action == KeyAction::Snapshot) snapshotDue_ = true;
    if (action != KeyAction::TogglePause) return;
    // A second press before the pass has delivered its picture cancels the pause; during the
    // pause, releasing the picture is what makes paused() false.
    if (paused() || pauseDue_) {
        pauseDue_ = false;
        pausedPicture_.release();
    } else {
        pauseDue_ = true;
    }
}

void HudState::pause(cv::Mat picture) {
    pauseDue_ = false;
    pausedPicture_ = std::move(picture);
}

bool HudState::takeSnapshotRequest() {
    const bool due = snapshotDue_;
    snapshotDue_ = false;
    return due;
}
