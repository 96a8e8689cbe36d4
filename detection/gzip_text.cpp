#include "gzip_text.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace arv::detail {

namespace {

// zlib's window bits for gzip data only (rather than zlib's own wrapper).
constexpr int kGzipWindowBits = 16 + MAX_WBITS;

// Output is grown by this much at a time: a camera file's text takes one or a few steps.
constexpr size_t kInflateStep = 256 * 1024;

struct InflateEnd {
    void operator()(z_stream* stream) const { inflateEnd(stream); }
};

struct DeflateEnd {
    void operator()(z_stream* stream) const { deflateEnd(stream); }
};

}  // namespace

bool isGzip(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

std::string gunzip(const std::string& bytes, size_t maxSize) {
    if (bytes.size() > std::numeric_limits<uInt>::max()) throw std::runtime_error("too large");
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK)
        throw std::runtime_error("cannot start decompressing");
    const std::unique_ptr<z_stream, InflateEnd> cleanup(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string text;
    for (;;) {
        // One byte beyond maxSize is room enough to tell that there is more.
        const size_t room = std::min(kInflateStep, maxSize + 1 - text.size());
        const size_t start = text.size();
        text.resize(start + room);
        stream.next_out = reinterpret_cast<Bytef*>(text.data() + start);
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        text.resize(start + room - stream.avail_out);
        if (text.size() > maxSize)
            throw std::runtime_error("too large: more than " + std::to_string(maxSize) +
                                     " bytes decompressed");
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0) return text;
            if (inflateReset(&stream) != Z_OK) throw std::runtime_error("broken gzip data");
        } else if (status == Z_BUF_ERROR) {
            // There was room for output, so inflating stopped for want of input.
            throw std::runtime_error("gzip data cut short");
        } else if (status != Z_OK) {
            throw std::runtime_error("broken gzip data");
        }
    }
}

std::string gzip(const std::string& bytes) {
    if (bytes.size() > std::numeric_limits<uInt>::max()) throw std::runtime_error("too large");
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("cannot start compressing");
    const std::unique_ptr<z_stream, DeflateEnd> cleanup(&stream);
    std::string packed(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    // deflateBound leaves room for all of it, so one call finishes the stream.
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("cannot compress");
    packed.resize(stream.total_out);
    return packed;
}

}  // namespace arv::detail
