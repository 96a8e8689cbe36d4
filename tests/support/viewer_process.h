#pragma once

#include <sys/types.h>

#include <opencv2/core.hpp>
#include <string>
#include <vector>

// Runs a shell command and returns what it printed on standard output.
std::string commandOutput(const std::string& command);

// The built viewer started as a child process on the current DISPLAY, driven the way a user
// drives it: through its window and key presses.
class ViewerProcess {
  public:
    ViewerProcess(const std::vector<std::string>& arguments, const std::string& workDir);
    ~ViewerProcess();

    // The X id of the window with the viewer's title, or 0 when none appears in time.
    unsigned long waitForWindow(double timeoutSeconds = 20.0);
    std::string windowName(unsigned long window);
    cv::Size windowSize(unsigned long window);
    // The window's contents as a BGR image.
    cv::Mat screenshot(unsigned long window);
    void pressKey(unsigned long window, const std::string& key);
    // Resizes the window as a user dragging its corner would.
    void resize(unsigned long window, cv::Size size);

    // The exit status, or -1 when the process has not ended in time (it is killed later,
    // when the object goes).
    int waitForExit(double timeoutSeconds = 20.0);
    // Everything the viewer printed on standard output so far.
    std::string output() const;

  private:
    pid_t pid_ = -1;
    std::string outputPath_;
};
