#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "waiting.h"
#include "x_client.h"

// The built viewer started as a child process on the current DISPLAY, driven the way a user
// drives it: through its window and key presses. Every wait is for an event (a window, a
// line, a screen, the process's end) and throws when the event does not come in time or can no
// longer come, so a test fails at once instead of going on with nothing.
class ViewerProcess {
  public:
    ViewerProcess(const std::vector<std::string>& arguments, const std::string& workDir);
    ~ViewerProcess();

    // The X id of the window with the viewer's title once it is mapped and at the screen's
    // origin.
    unsigned long waitForWindow();
    std::string windowName(unsigned long window);
    cv::Size windowSize(unsigned long window);
    // The window's contents as a BGR image.
    cv::Mat screenshot(unsigned long window);
    // Screenshots until `shows` accepts one, which is returned.
    cv::Mat waitForScreen(unsigned long window, const std::function<bool(const cv::Mat&)>& shows);
    void pressKey(unsigned long window, const std::string& key);
    // Resizes the window as a user dragging its corner would, and waits until it has the size.
    void resize(unsigned long window, cv::Size size);

    // Waits until the viewer has printed at least `count` lines on standard output.
    void waitForLines(size_t count);
    // Waits until the viewer has printed `text` on standard output.
    void waitForOutput(const std::string& text);
    // Whether the viewer is still running once it has spent `cpuSeconds` of processor time
    // after the call: hundreds of passes, however busy the machine is. False when it ends.
    bool keepsRunning(double cpuSeconds = 0.25);
    // The exit status, or -1 when the process has not ended in time (it is killed later,
    // when the object goes).
    int waitForExit(double timeoutSeconds = kPatienceSeconds);
    // Everything the viewer printed on standard output so far.
    std::string output() const;

  private:
    // Whether the process has ended; its status is kept for waitForExit.
    bool ended();
    double cpuSeconds() const;
    // The connection to the display, made when a window is first looked for.
    XClient& x();
    // Without a window manager the window sits at (-1, -1), one pixel off screen, where grabs
    // fail; it is moved to the origin and checked until it is there.
    void moveToOrigin(unsigned long window);

    pid_t pid_ = -1;
    int status_ = -1;
    std::string outputPath_;
    std::unique_ptr<XClient> x_;
};
