/*
 * Shares inputs and handed-out jobs among threads under one mutex. Each worker loops on next() and
 * calls inputDone() after reading an input, so that waiting workers learn when no more jobs can
 * come from it.
 */
#include "job_queue.h"

#include <thread>
#include <vector>

JobQueue::JobQueue(size_t inputs, size_t maxJobs) : maxJobs_(maxJobs), inputs_(inputs) {}

bool JobQueue::handOut(Job job) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (jobs_.size() >= maxJobs_) return false;
        jobs_.push_back(std::move(job));
    }
    changed_.notify_one();
    return true;
}

void JobQueue::stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Makes next() see every input as taken; inputs already being read still run to their end.
        nextInput_ = inputs_;
        jobs_.clear();
    }
    changed_.notify_all();
}

std::optional<JobQueue::Work> JobQueue::next() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !jobs_.empty() || nextInput_ < inputs_ || reading_ == 0; });
    if (!jobs_.empty()) {
        Work work{std::move(jobs_.front())};
        jobs_.pop_front();
        return work;
    }
    // No job and no input left means the wait ended on reading_ being 0, so the thread can finish.
    if (nextInput_ == inputs_) return std::nullopt;
    ++reading_;
    return Work{{}, nextInput_++};
}

void JobQueue::inputDone() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        --reading_;
    }
    // Wakes all waiters, since each must return once reading_ reaches 0.
    changed_.notify_all();
}

void JobQueue::run(size_t threads,
                   const std::function<void(size_t thread, size_t input)>& scanInput) {
    const auto work = [&](size_t thread) {
        while (std::optional<Work> next = this->next()) {
            if (next->job) {
                next->job(thread);
            } else {
                scanInput(thread, next->input);
                inputDone();
            }
        }
    };
    std::vector<std::thread> running;
    for (size_t thread = 0; thread < threads; ++thread) running.emplace_back(work, thread);
    for (std::thread& thread : running) thread.join();
}
