#include "waiting.h"

#include <chrono>
#include <stdexcept>
#include <thread>

void waitFor(const std::function<bool()>& done, const std::string& what, double timeoutSeconds,
             const std::function<bool()>& hopeless) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!done()) {
        if (hopeless()) throw std::runtime_error("gave up waiting for " + what);
        if (Clock::now() > deadline)
            throw std::runtime_error("timed out after " + std::to_string(timeoutSeconds) +
                                     " s waiting for " + what);
        // Often enough to follow a viewer's passes, seldom enough that the polling (which may
        // start a process each time) does not take the machine from what it waits for.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
