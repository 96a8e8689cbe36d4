#pragma once

#include <sys/types.h>

#include <memory>
#include <opencv2/core.hpp>
#include <string>

// A connection of the test's own to the X server on DISPLAY, to find, move, resize, read and
// type into another program's window as a user would, without starting a process per step.
class XClient {
  public:
    // Throws std::runtime_error when DISPLAY names no server that accepts the connection.
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // The first viewable top-level window of process `pid` with the given title, or 0.
    unsigned long findWindow(pid_t pid, const std::string& title);
    std::string title(unsigned long window);
    cv::Size size(unsigned long window);
    // Where the window's top-left pixel is on the screen.
    cv::Point position(unsigned long window);
    void move(unsigned long window, cv::Point topLeft);
    void resize(unsigned long window, cv::Size size);
    // The window's pixels as a BGR image; the window must lie wholly on the screen.
    cv::Mat grab(unsigned long window);
    // Presses and releases the key with this X name ("Escape", "a", ...) in the window.
    void pressKey(unsigned long window, const std::string& key);

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};
