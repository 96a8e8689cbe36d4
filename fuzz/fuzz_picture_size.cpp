// Any bytes as a picture file through pictureSizeFromHeader, which reads PNG and JPEG headers
// with libpng and libjpeg, jumping out of them on a broken file.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "input_file.h"
#include "picture_size.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<cv::Size2d> found =
        pictureSizeFromHeader(writeInputFile("picture", data, size));
    // Both formats hold at least one pixel each way.
    if (found) FUZZ_CHECK(found->width >= 1 && found->height >= 1);
    return 0;
}
