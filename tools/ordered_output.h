#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A scan's text in the order one scan over its inputs writes it, while the inputs, and the
// frames of an input, are scanned in any order on several threads: each frame's text waits
// until all before it is written, and frames are numbered as they are written, across inputs.

// One line of text, or a frame's line, which takes the next frame number.
struct OutputPiece {
    bool toOutput = false;  // standard output, else standard error
    std::string text;       // a frame's: the text before its number
    // Set for a frame's line (or its refusal): the text after its number.
    std::optional<std::string> afterNumber;
    // A frame's source; for a warning about a source, which is written only when the frame
    // written before was of another source (the warnings are once a source).
    std::string source;
    bool onceForSource = false;
    bool failure = false;  // the scan ends with status 1

    // Text for standard error.
    static OutputPiece message(std::string text, bool failure = false) {
        return {false, std::move(text), std::nullopt, "", false, failure};
    }
    // A frame's line on standard output (else its line on standard error, which fails the scan).
    static OutputPiece frame(bool toOutput, std::string before, std::string after,
                             std::string source) {
        return {toOutput, std::move(before), std::move(after), std::move(source), false, !toOutput};
    }
    static OutputPiece warning(std::string text, std::string source) {
        return {false, std::move(text), std::nullopt, std::move(source), true, false};
    }
};

class OrderedOutput {
  public:
    OrderedOutput(size_t inputs, int firstNumber);

    // Reserves the next frame of the input: its pieces go there, in the input's order of
    // frames, whenever they are ready.
    size_t reserveFrame(size_t input);
    void fillFrame(size_t input, size_t frame, std::vector<OutputPiece> pieces);
    // The input has no more frames; the pieces come after its last.
    void finishInput(size_t input, std::vector<OutputPiece> pieces);

    // Writes what follows all that is written already, without waiting; false once standard
    // output has failed (nothing more is written then).
    bool writeReady();
    // Writes everything, waiting for each piece in turn, until every input is finished and
    // written or standard output fails.
    bool writeAll();

    // Standard output could not take a line.
    bool failed() const;
    // A piece that makes the status 1 was written.
    bool sawFailure() const;

  private:
    struct Input {
        std::deque<std::optional<std::vector<OutputPiece>>> frames;  // from the first unwritten
        size_t written = 0;                                          // frames written before those
        std::optional<std::vector<OutputPiece>> trailer;             // set when finished
    };

    bool writeAvailable(std::unique_lock<std::mutex>& lock);
    bool write(const OutputPiece& piece);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Input> inputs_;
    size_t current_ = 0;  // the first input not yet written whole
    int nextNumber_;
    std::string lastSource_;
    bool failed_ = false;
    bool sawFailure_ = false;
};
