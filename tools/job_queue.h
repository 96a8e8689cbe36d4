#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// The work of a scan on several threads: its inputs, each taken whole by one thread in the
// inputs' order, and jobs that a thread reading an input hands to the others (its frames),
// which are taken first, so that an input's frames are done before later inputs are started.
class JobQueue {
  public:
    // A handed-out job, given the index of the thread that runs it.
    using Job = std::function<void(size_t thread)>;

    // At most maxJobs handed-out jobs wait at a time: they hold decoded frames.
    JobQueue(size_t inputs, size_t maxJobs);

    // Hands out a job; false, taking nothing, when maxJobs are waiting already (the caller
    // does it itself then).
    bool handOut(Job job);

    // Runs threads threads (numbered from 0) until all is done or stop() is called: each takes
    // a waiting job, else the next input (scanInput(thread, input)), else waits while some
    // input being read may still hand out jobs.
    void run(size_t threads, const std::function<void(size_t thread, size_t input)>& scanInput);

    // No more inputs are started and the waiting jobs are dropped.
    void stop();

  private:
    struct Work {
        Job job;  // else the input's
        size_t input = 0;
    };
    std::optional<Work> next();
    void inputDone();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    size_t maxJobs_;
    size_t nextInput_ = 0, inputs_;
    size_t reading_ = 0;  // inputs taken and not yet done
};
