#pragma once

#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

// How fuzz_detection reads its input as a frame of any shape:
//   bytes 0-1  width - 1, little-endian, modulo kMaxFrameSide
//   bytes 2-3  height - 1, likewise
//   byte 4     channels: 1, 3 or 4 by its value modulo 3
//   the rest   8-bit pixel values row by row, repeated until the frame is full (0 without any)
// A frame of more than kMaxFramePixels pixels loses rows until it fits, so that every run
// stays quick while shapes as extreme as 1x30000 or 30000x1 remain reachable.
constexpr int kMaxFrameSide = 32768;
constexpr int kMaxFramePixels = 1 << 20;
constexpr size_t kFrameHeaderBytes = 5;

cv::Mat frameFromBytes(const uint8_t* data, size_t size);

// The input that frameFromBytes reads back as this frame (8-bit, 1, 3 or 4 channels), for
// writing seeds.
std::vector<uint8_t> bytesForFrame(const cv::Mat& frame);
