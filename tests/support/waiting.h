#pragma once

#include <functional>
#include <string>

// How long a test waits for an event before it fails: long enough for a busy machine with two
// cores, short of ctest's own timeout for the entry.
constexpr double kPatienceSeconds = 60.0;

// Polls `done` every 50 ms until it holds; throws std::runtime_error naming `what`
// when the time is up, or at once when `hopeless` says the event can no longer come.
void waitFor(
    const std::function<bool()>& done, const std::string& what,
    double timeoutSeconds = kPatienceSeconds,
    const std::function<bool()>& hopeless = [] { return false; });
