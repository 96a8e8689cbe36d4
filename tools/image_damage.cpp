#include "image_damage.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr std::array<unsigned char, 3> kJpegSignature{0xFF, 0xD8, 0xFF};
constexpr std::array<unsigned char, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The decoder's warnings about metadata (a colour transform, the JFIF revision, an ICC profile)
// leave the picture whole; every other one says its data is cut short or corrupt.
bool isDamageWarning(int code) {
    return code != JWRN_ADOBE_XFORM && code != JWRN_JFIF_MAJOR && code != JWRN_BOGUS_ICC;
}

// libjpeg's error manager, which would print its messages and end the program, made to keep
// the first message about damage and to jump back out of the decoder on an error.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf exit;
    char damage[JMSG_LENGTH_MAX];
};

void keepJpegMessage(j_common_ptr info) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (errors->damage[0] == '\0') errors->manager.format_message(info, errors->damage);
}

void onJpegError(j_common_ptr info) {
    keepJpegMessage(info);
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->exit, 1);
}

void onJpegMessage(j_common_ptr info, int level) {
    // Level -1 is a warning; higher levels are trace messages.
    if (level < 0 && isDamageWarning(info->err->msg_code)) keepJpegMessage(info);
}

// Runs the decoder over the whole file, at an eighth of the size: every coefficient is still
// read, so cut or corrupt data still shows, at a fraction of the work. Only C objects live in
// this frame, since an error jumps out of it.
std::string jpegDamage(std::FILE* file) {
    jpeg_decompress_struct info;
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    errors.manager.emit_message = onJpegMessage;
    if (setjmp(errors.exit) == 0) {
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        info.scale_num = 1;
        info.scale_denom = 8;
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&info);
        JSAMPARRAY row = info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * info.output_components, 1);
        while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, row, 1);
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return errors.damage[0] == '\0' ? "" : std::string("damaged JPEG: ") + errors.damage;
}

// Decodes the whole picture, since libpng checks the compressed data only as it inflates it.
std::string pngDamage(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) != 0) {
        image.format = PNG_FORMAT_GRAY;
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    }
    const bool failed = (image.warning_or_error & PNG_IMAGE_ERROR) != 0;
    png_image_free(&image);
    return failed ? std::string("damaged PNG: ") + image.message : "";
}

template <size_t N>
bool startsWith(const std::vector<unsigned char>& head, const std::array<unsigned char, N>& sig) {
    return head.size() >= N && std::memcmp(head.data(), sig.data(), N) == 0;
}

}  // namespace

std::string imageDamage(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "";
    std::vector<unsigned char> head(kPngSignature.size());
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::rewind(file);
    std::string damage;
    if (startsWith(head, kJpegSignature)) damage = jpegDamage(file);
    std::fclose(file);
    if (startsWith(head, kPngSignature)) damage = pngDamage(path);
    return damage;
}
