#include "viewer_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <thread>

#ifndef VIEWER_PATH
#error "VIEWER_PATH must name the built viewer"
#endif

namespace {

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Without a window manager the window sits at (-1, -1), one pixel off screen, where grabs lose
// its top row and left column; it is moved to the origin and checked until it is there.
void moveToOrigin(unsigned long window) {
    const std::string id = std::to_string(window);
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::string info = commandOutput("xwininfo -id " + id);
        if (info.find("Absolute upper-left X:  0\n") != std::string::npos &&
            info.find("Absolute upper-left Y:  0\n") != std::string::npos)
            return;
        std::system(("xdotool windowmove " + id + " 0 0").c_str());
        pause(0.1);
    }
}

}  // namespace

std::string commandOutput(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
    pclose(pipe);
    return text;
}

ViewerProcess::ViewerProcess(const std::vector<std::string>& arguments,
                             const std::string& workDir) {
    char outputTemplate[] = "/tmp/viewer-output-XXXXXX";
    const int outputFd = mkstemp(outputTemplate);
    outputPath_ = outputTemplate;

    std::vector<std::string> words{VIEWER_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(workDir.c_str()) != 0) _exit(126);
        dup2(outputFd, STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(outputFd);
}

ViewerProcess::~ViewerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::remove(outputPath_.c_str());
}

unsigned long ViewerProcess::waitForWindow(double timeoutSeconds) {
    const std::string search =
        "xdotool search --onlyvisible --pid " + std::to_string(pid_) + " --name 'OpenGL render'";
    for (double waited = 0; waited < timeoutSeconds; waited += 0.1) {
        const unsigned long window =
            std::strtoul(commandOutput(search + " 2>/dev/null").c_str(), nullptr, 10);
        if (window != 0) {
            moveToOrigin(window);
            return window;
        }
        pause(0.1);
    }
    return 0;
}

std::string ViewerProcess::windowName(unsigned long window) {
    std::string name = commandOutput("xdotool getwindowname " + std::to_string(window));
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

cv::Size ViewerProcess::windowSize(unsigned long window) {
    std::istringstream info(
        commandOutput("xwininfo -id " + std::to_string(window) + " | grep -E 'Width|Height'"));
    std::string label;
    int width = 0, height = 0;
    info >> label >> width >> label >> height;
    return cv::Size(width, height);
}

cv::Mat ViewerProcess::screenshot(unsigned long window) {
    moveToOrigin(window);
    char pathTemplate[] = "/tmp/viewer-shot-XXXXXX.png";
    close(mkstemps(pathTemplate, 4));
    std::system(("import -window " + std::to_string(window) + " " + pathTemplate).c_str());
    cv::Mat image = cv::imread(pathTemplate, cv::IMREAD_COLOR);
    std::remove(pathTemplate);
    return image;
}

void ViewerProcess::pressKey(unsigned long window, const std::string& key) {
    std::system(
        ("xdotool key --window " + std::to_string(window) + " " + key + " 2>/dev/null").c_str());
}

void ViewerProcess::resize(unsigned long window, cv::Size size) {
    std::system(("xdotool windowsize " + std::to_string(window) + " " + std::to_string(size.width) +
                 " " + std::to_string(size.height) + " 2>/dev/null")
                    .c_str());
}

int ViewerProcess::waitForExit(double timeoutSeconds) {
    for (double waited = 0; waited < timeoutSeconds; waited += 0.05) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        pause(0.05);
    }
    return -1;
}

std::string ViewerProcess::output() const {
    std::ifstream file(outputPath_);
    return std::string(std::istreambuf_iterator<char>(file), {});
}
