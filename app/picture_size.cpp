/*
 * Chooses a reader by the file's first bytes, not its name, and lets libpng or libjpeg parse just
 * far enough to know the size. Their error callbacks must not return, so they jump back into the
 * reader, which then goes on to its cleanup and returns an empty result. One owning handle closes
 * the file on every path.
 */
#include "picture_size.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// The libraries report a broken file by jumping back here; they print nothing.
[[noreturn]] void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

std::optional<cv::Size2d> pngSize(FILE* file) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::optional<cv::Size2d> size;
    // setjmp gives 0 when first called and 1 after pngFailed has jumped, which skips the block and
    // leaves size empty.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        size = cv::Size2d(png_get_image_width(png, info), png_get_image_height(png, info));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return size;
}

// manager must stay the first member: libjpeg hands back a pointer to it, which jpegFailed casts
// to the whole struct.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1);
}
void jpegMessage(j_common_ptr) {}

std::optional<cv::Size2d> jpegSize(FILE* file) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.output_message = jpegMessage;
    std::optional<cv::Size2d> size;
    jpeg_create_decompress(&info);
    if (setjmp(errors.back) == 0) {
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        size = cv::Size2d(info.image_width, info.image_height);
    }
    jpeg_destroy_decompress(&info);
    return size;
}

}  // namespace

std::optional<cv::Size2d> pictureSizeFromHeader(const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return std::nullopt;
    unsigned char signature[8] = {};
    const size_t read = std::fread(signature, 1, sizeof signature, file.get());
    // The library chosen below reads the signature again, so it has to start from the first byte.
    std::rewind(file.get());
    if (read == sizeof signature && png_sig_cmp(signature, 0, sizeof signature) == 0)
        return pngSize(file.get());
    if (read >= 3 && signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF)
        return jpegSize(file.get());
    return std::nullopt;
}
