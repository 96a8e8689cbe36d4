#include "opencv_base64.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace arv::detail {

namespace {

// cv::FileStorage's header: the element type, padded with spaces to this many bytes.
constexpr size_t kHeaderBytes = 24;
constexpr std::string_view kJsonPrefix = "$base64$";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Base64 (RFC 4648, padded) to bytes, whitespace skipped. Written here rather than taken from a
// library: Debian has it only inside much larger ones (OpenSSL, GLib), and this is all it takes.
std::string base64Bytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int held = 0;
    size_t sextets = 0, padding = 0;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = sextet(c);
        if (value < 0 || padding > 0) throw std::runtime_error("not base64");
        bits = (bits << 6 | static_cast<uint32_t>(value)) & 0xffffff;
        ++sextets;
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<char>(bits >> held & 0xff));
        }
    }
    if (padding > 2 || (sextets + padding) % 4 != 0) throw std::runtime_error("not base64");
    return bytes;
}

// Bytes a value of the element type takes, by OpenCV's letter for it; 0 for a letter it has
// not (or one not read here: half floats).
size_t elementBytes(char type) {
    switch (type) {
        case 'u':
        case 'c':
            return 1;
        case 'w':
        case 's':
            return 2;
        case 'i':
        case 'f':
            return 4;
        case 'd':
            return 8;
        default:
            return 0;
    }
}

double elementValue(const char* bytes, char type) {
    uint64_t bits = 0;
    for (size_t i = elementBytes(type); i-- > 0;) bits = bits << 8 | static_cast<uint8_t>(bytes[i]);
    switch (type) {
        case 'u':
            return static_cast<uint8_t>(bits);
        case 'c':
            return static_cast<int8_t>(bits);
        case 'w':
            return static_cast<uint16_t>(bits);
        case 's':
            return static_cast<int16_t>(bits);
        case 'i':
            return static_cast<int32_t>(bits);
        case 'f': {
            const uint32_t single = static_cast<uint32_t>(bits);
            float value;
            std::memcpy(&value, &single, sizeof value);
            return value;
        }
        default: {
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
    }
}

// The element type of the header: channels (optional digits) and one letter, then spaces. The
// channels do not matter here: every value is read alike.
char headerType(std::string_view header) {
    const size_t letter = header.find_first_not_of("0123456789");
    const size_t end = header.find_first_not_of(' ', letter + 1);
    if (letter == std::string_view::npos || end != std::string_view::npos ||
        elementBytes(header[letter]) == 0)
        throw std::runtime_error("base64 data of an element type not read");
    return header[letter];
}

}  // namespace

Base64Values decodeOpenCVBase64(const std::string& text, size_t maxValues) {
    std::string_view encoded = text;
    const size_t start = encoded.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && encoded.substr(start, kJsonPrefix.size()) == kJsonPrefix)
        encoded.remove_prefix(start + kJsonPrefix.size());
    const std::string bytes = base64Bytes(encoded);
    if (bytes.size() < kHeaderBytes) throw std::runtime_error("base64 data without a header");
    const char type = headerType(std::string_view(bytes).substr(0, kHeaderBytes));
    const size_t size = elementBytes(type);
    const size_t dataBytes = bytes.size() - kHeaderBytes;
    if (dataBytes % size != 0) throw std::runtime_error("base64 data cut inside a value");
    Base64Values result;
    result.count = dataBytes / size;
    if (result.count > maxValues) return result;
    for (size_t i = 0; i < result.count; ++i)
        result.values.push_back(elementValue(bytes.data() + kHeaderBytes + i * size, type));
    return result;
}

}  // namespace arv::detail
