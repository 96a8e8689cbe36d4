/*
 * Starts the viewer as a child process whose standard output goes to a temporary file, then drives
 * its window over an X connection and reads that file back to follow what it prints. The waits
 * poll through waitFor, and most of them give up as soon as ended() finds the child gone. ended()
 * collects the exit status once and then sets pid_ to -1, which the destructor and later calls
 * rely on.
 */
#include "viewer_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef VIEWER_PATH
#error "VIEWER_PATH must name the built viewer"
#endif

ViewerProcess::ViewerProcess(const std::vector<std::string>& arguments,
                             const std::string& workDir) {
    char outputTemplate[] = "/tmp/viewer-output-XXXXXX";
    const int outputFd = mkstemp(outputTemplate);
    outputPath_ = outputTemplate;

    std::vector<std::string> words{VIEWER_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    pid_ = fork();
    if (pid_ == 0) {
        // _exit leaves the child without running the exit handlers or flushing the stdio buffers
        // it copied from the test program. 126 and 127 are the shell's statuses for a command that
        // could not be run.
        if (chdir(workDir.c_str()) != 0) _exit(126);
        dup2(outputFd, STDOUT_FILENO);
        std::vector<char*> argv;
        // The pointers lead into `words`, which must stay unchanged until execv has taken over.
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(outputFd);
}

ViewerProcess::~ViewerProcess() {
    // pid_ is positive only while the child has not been collected, so the signal cannot reach a
    // later process that reuses the number. waitpid then leaves no zombie.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::remove(outputPath_.c_str());
}

bool ViewerProcess::ended() {
    if (pid_ <= 0) return true;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs.
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    // A death by signal is told apart from an ordinary exit as shells do it: SIGKILL, signal 9,
    // gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

XClient& ViewerProcess::x() {
    if (!x_) x_ = std::make_unique<XClient>();
    return *x_;
}

void ViewerProcess::moveToOrigin(unsigned long window) {
    waitFor(
        [&] {
            // Checking before moving means success is reported only once the server itself gives
            // (0, 0); until then the move is sent again at each poll.
            if (x().position(window) == cv::Point(0, 0)) return true;
            x().move(window, {0, 0});
            return false;
        },
        "the window at the screen's origin", kPatienceSeconds, [&] { return ended(); });
}

unsigned long ViewerProcess::waitForWindow() {
    unsigned long window = 0;
    waitFor(
        [&] {
            window = x().findWindow(pid_, "OpenGL render");
            return window != 0;
        },
        "the viewer's window", kPatienceSeconds, [&] { return ended(); });
    moveToOrigin(window);
    return window;
}

std::string ViewerProcess::windowName(unsigned long window) { return x().title(window); }

cv::Size ViewerProcess::windowSize(unsigned long window) { return x().size(window); }

cv::Mat ViewerProcess::screenshot(unsigned long window) {
    moveToOrigin(window);
    return x().grab(window);
}

cv::Mat ViewerProcess::waitForScreen(unsigned long window,
                                     const std::function<bool(const cv::Mat&)>& shows) {
    cv::Mat shot;
    waitFor(
        [&] {
            shot = screenshot(window);
            // A failed grab counts as not yet, so `shows` is never handed an empty image.
            return !shot.empty() && shows(shot);
        },
        "the expected screen", kPatienceSeconds, [&] { return ended(); });
    return shot;
}

void ViewerProcess::pressKey(unsigned long window, const std::string& key) {
    x().pressKey(window, key);
}

void ViewerProcess::resize(unsigned long window, cv::Size size) {
    x().resize(window, size);
    waitFor([&] { return windowSize(window) == size; }, "the window resized");
}

void ViewerProcess::waitForLines(size_t count) {
    waitFor(
        [&] {
            // Newlines are counted, so a line still being written does not count.
            const std::string text = output();
            return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count;
        },
        std::to_string(count) + " lines from the viewer", kPatienceSeconds,
        [&] { return ended(); });
}

void ViewerProcess::waitForOutput(const std::string& text) {
    waitFor([&] { return output().find(text) != std::string::npos; }, "\"" + text + "\"",
            kPatienceSeconds, [&] { return ended(); });
}

double ViewerProcess::cpuSeconds() const {
    // The process name may itself contain spaces or parentheses, so the fields are counted from
    // the last closing one.
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    const std::string text(std::istreambuf_iterator<char>(stat), {});
    // The fields after the parenthesised name: state is the first, user and system time in
    // clock ticks the 12th and 13th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    // Skips state and the ten fields after it. With 100 ticks a second, a user time of 150 and a
    // system time of 50 then give 2 seconds.
    for (int i = 0; i < 11; ++i) fields >> field;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool ViewerProcess::keepsRunning(double seconds) {
    if (ended()) return false;
    const double start = cpuSeconds();
    bool gone = false;
    waitFor(
        [&] {
            // Asked before cpuSeconds(), because once the child is collected pid_ is -1 and there
            // is no stat file to read.
            gone = ended();
            return gone || cpuSeconds() - start >= seconds;
        },
        "the viewer to run on");
    return !gone;
}

int ViewerProcess::waitForExit(double timeoutSeconds) {
    try {
        waitFor([&] { return ended(); }, "the viewer's end", timeoutSeconds);
    } catch (const std::runtime_error&) {
        // pid_ is still set here, so the destructor kills the process.
        return -1;
    }
    return status_;
}

std::string ViewerProcess::output() const {
    std::ifstream file(outputPath_);
    return std::string(std::istreambuf_iterator<char>(file), {});
}
