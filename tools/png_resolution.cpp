#include "png_resolution.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "media_files.h"
#include "print_size.h"

namespace {

void appendBigEndian(std::vector<uchar>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uchar>(value >> shift));
}

// A pHYs chunk: its length, type, the same pixels per metre both ways, unit the metre, and the
// CRC of type and data.
std::vector<uchar> resolutionChunk(double dpi) {
    const auto pixelsPerMetre =
        static_cast<std::uint32_t>(std::lround(dpi / kMillimetresPerInch * 1000));
    std::vector<uchar> chunk;
    appendBigEndian(chunk, 9);
    for (char c : {'p', 'H', 'Y', 's'}) chunk.push_back(static_cast<uchar>(c));
    appendBigEndian(chunk, pixelsPerMetre);
    appendBigEndian(chunk, pixelsPerMetre);
    chunk.push_back(1);
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    appendBigEndian(chunk, static_cast<std::uint32_t>(crc));
    return chunk;
}

}  // namespace

bool writePngAtResolution(const std::string& path, const cv::Mat& image, double dpi) {
    std::vector<uchar> png;
    if (!media::imencode(".png", image, png)) return false;
    // The signature, then IHDR, which always comes first and always holds 13 bytes; pHYs may
    // come anywhere before the image data.
    constexpr size_t kSignatureBytes = 8, kHeaderChunkBytes = 4 + 4 + 13 + 4;
    const std::vector<uchar> chunk = resolutionChunk(dpi);
    png.insert(png.begin() + kSignatureBytes + kHeaderChunkBytes, chunk.begin(), chunk.end());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(file);
}
