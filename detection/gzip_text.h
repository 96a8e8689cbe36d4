#pragma once

#include <cstddef>
#include <string>

namespace arv::detail {

// Whether bytes start as gzip data do (cv::FileStorage writes a NAME.gz file so, through zlib).
bool isGzip(const std::string& bytes);

// The bytes that gzip data hold (members one after another, as gzip allows), inflated no further
// than maxSize: throws std::runtime_error saying why when they hold more ("too large"), are cut
// short or are no gzip data.
std::string gunzip(const std::string& bytes, size_t maxSize);

// The bytes as one gzip member, for a NAME.gz file (as cv::FileStorage writes one, which it
// cannot do into memory). Throws std::runtime_error when zlib fails.
std::string gzip(const std::string& bytes);

}  // namespace arv::detail
