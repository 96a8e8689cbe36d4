/*
 * Lets threads hand in output in whatever order they finish, and writes it input by input and
 * frame by frame. A frame is reserved in its order, filled later, and finishInput supplies what
 * follows an input's last frame. writeReady and writeAll drain what is ready through
 * writeAvailable, with the queues guarded by mutex_.
 */
#include "ordered_output.h"

#include <cstdio>

#include "program_options.h"

OrderedOutput::OrderedOutput(size_t inputs, int firstNumber)
    : inputs_(inputs), nextNumber_(firstNumber) {}

size_t OrderedOutput::reserveFrame(size_t input) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Input& in = inputs_[input];
    in.frames.emplace_back();
    // Counts from the input's first frame, written ones included: with 5 written and 2 waiting,
    // the new frame is 7. fillFrame subtracts written again to find the slot.
    return in.written + in.frames.size() - 1;
}

void OrderedOutput::fillFrame(size_t input, size_t frame, std::vector<OutputPiece> pieces) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        Input& in = inputs_[input];
        in.frames[frame - in.written] = std::move(pieces);
    }
    changed_.notify_all();
}

void OrderedOutput::finishInput(size_t input, std::vector<OutputPiece> pieces) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Reserve all of an input's frames before this: once its queue is empty and the trailer is
        // set, the writer moves on to the next input.
        inputs_[input].trailer = std::move(pieces);
    }
    changed_.notify_all();
}

bool OrderedOutput::failed() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

bool OrderedOutput::sawFailure() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return sawFailure_;
}

bool OrderedOutput::writeReady() {
    std::unique_lock<std::mutex> lock(mutex_);
    return writeAvailable(lock);
}

// Returns once each input's trailer is taken or a write fails, so an input never finished keeps it
// waiting.
bool OrderedOutput::writeAll() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (writeAvailable(lock) && current_ < inputs_.size()) changed_.wait(lock);
    return !failed_;
}

// Takes each ready piece in turn and writes it with the lock let go, so that the scanning
// threads never wait for the output.
bool OrderedOutput::writeAvailable(std::unique_lock<std::mutex>& lock) {
    while (!failed_ && current_ < inputs_.size()) {
        Input& in = inputs_[current_];
        std::vector<OutputPiece> pieces;
        if (!in.frames.empty() && in.frames.front()) {
            pieces = std::move(*in.frames.front());
            in.frames.pop_front();
            ++in.written;
        } else if (in.frames.empty() && in.trailer) {
            pieces = std::move(*in.trailer);
            ++current_;
        } else {
            break;
        }
        lock.unlock();
        bool written = true;
        for (const OutputPiece& piece : pieces) written = written && write(piece);
        lock.lock();
        failed_ = !written;
    }
    return !failed_;
}

// Only the writing thread calls this, so the frame numbering and the last source need no lock.
bool OrderedOutput::write(const OutputPiece& piece) {
    // lastSource_ changes only with a numbered piece, so such a piece is dropped once its source
    // has the latest number.
    if (piece.onceForSource && piece.source == lastSource_) return true;
    std::string text = piece.text;
    if (piece.afterNumber) {
        text += std::to_string(nextNumber_++) + *piece.afterNumber;
        lastSource_ = piece.source;
    }
    if (piece.failure) {
        // The caller has let the lock go; taking this mutex twice in one thread would be
        // undefined.
        const std::lock_guard<std::mutex> lock(mutex_);
        sawFailure_ = true;
    }
    if (piece.toOutput) return writeOutputLine(text);
    std::fputs(text.c_str(), stderr);
    return true;
}
