/*
 * Turns arbitrary bytes into a bounded, never empty frame and packs a frame back into such bytes;
 * both directions share the header layout.
 */
#include "frame_bytes.h"

#include <algorithm>

namespace {

int side(const uint8_t* bytes) { return (bytes[0] | bytes[1] << 8) % kMaxFrameSide + 1; }

constexpr int kChannels[] = {1, 3, 4};

}  // namespace

cv::Mat frameFromBytes(const uint8_t* data, size_t size) {
    // Header bytes the input lacks stay zero, so an empty input still gives a 1x1 single-channel
    // black frame.
    uint8_t header[kFrameHeaderBytes] = {};
    std::copy(data, data + std::min(size, kFrameHeaderBytes), header);
    const int width = side(header);
    // At width 32768 this allows 1048576 / 32768 = 32 rows.
    const int height = std::min(side(header + 2), std::max(1, kMaxFramePixels / width));
    cv::Mat frame(height, width, CV_8UC(kChannels[header[4] % 3]), cv::Scalar::all(0));
    if (size > kFrameHeaderBytes) {
        const uint8_t* pixels = data + kFrameHeaderBytes;
        const size_t count = size - kFrameHeaderBytes;
        const size_t total = frame.total() * frame.elemSize();  // a fresh Mat is continuous
        // With count at least 1 the loop ends; the last copy is cut to fit.
        for (size_t done = 0; done < total; done += count)
            std::copy(pixels, pixels + std::min(count, total - done), frame.data + done);
    }
    return frame;
}

std::vector<uint8_t> bytesForFrame(const cv::Mat& frame) {
    CV_Assert(frame.depth() == CV_8U && frame.cols <= kMaxFrameSide &&
              frame.rows <= kMaxFrameSide && frame.total() <= size_t{kMaxFramePixels});
    const int channelsCode = frame.channels() == 1 ? 0 : frame.channels() == 3 ? 1 : 2;
    std::vector<uint8_t> bytes = {
        static_cast<uint8_t>((frame.cols - 1) & 0xFF), static_cast<uint8_t>((frame.cols - 1) >> 8),
        static_cast<uint8_t>((frame.rows - 1) & 0xFF), static_cast<uint8_t>((frame.rows - 1) >> 8),
        static_cast<uint8_t>(channelsCode)};
    // A view into a larger image can have gaps between rows, which cloning closes.
    const cv::Mat continuous = frame.isContinuous() ? frame : frame.clone();
    bytes.insert(bytes.end(), continuous.data,
                 continuous.data + continuous.total() * continuous.elemSize());
    return bytes;
}
