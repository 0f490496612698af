#include "page/JpegFile.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <jpeglib.h>

namespace page {

namespace {

// Pictures larger than this many bytes of 32-bit pixels are refused rather than allocated.
constexpr std::uint64_t kLargestPicture = 256u * 1024u * 1024u;

// libjpeg reports a broken file by calling error_exit, which must not return; the jump goes
// back to the one function that started the work. Warnings (a file cut short, corrupt data)
// are counted and the first one is kept, so that a damaged picture is refused too.
struct ErrorManager {
    jpeg_error_mgr manager; // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnFatalError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) {
        return; // trace messages
    }
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (info->err->num_warnings == 0) {
        (*info->err->format_message)(info, errors->warning);
    }
    ++info->err->num_warnings;
}

void InitErrors(ErrorManager& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnFatalError;
    errors.manager.emit_message = OnMessage;
}

std::string ReadFailure(const std::string& path, const std::string& reason) {
    return "Cannot read the picture " + path + ": " + reason;
}

std::string WriteFailure(const std::string& path, const std::string& reason) {
    return "Cannot write the picture " + path + ": " + reason;
}

int Mix(int a, int b) {
    return (a * b + 127) / 255;
}

// One row of decoded samples into 32-bit RGB. CMYK files written by Adobe programs hold
// inverted values (255 = no ink); others hold the amounts of ink.
void ConvertRow(const JSAMPLE* in, QRgb* out, int width, J_COLOR_SPACE space, bool inverted) {
    for (int x = 0; x < width; ++x) {
        switch (space) {
        case JCS_GRAYSCALE:
            out[x] = qRgb(in[x], in[x], in[x]);
            break;
        case JCS_CMYK: {
            const JSAMPLE* p = in + 4 * x;
            const auto light = [inverted](JSAMPLE v) { return inverted ? v : 255 - v; };
            const int k = light(p[3]);
            out[x] = qRgb(Mix(light(p[0]), k), Mix(light(p[1]), k), Mix(light(p[2]), k));
            break;
        }
        default: {
            const JSAMPLE* p = in + 3 * x;
            out[x] = qRgb(p[0], p[1], p[2]);
            break;
        }
        }
    }
}

// Runs the whole decoding under one jump target. Nothing here owns a resource or has a
// destructor, so an error may leave it at any point; the caller cleans up.
bool Decompress(jpeg_decompress_struct& info, ErrorManager& errors, std::FILE* file,
                QImage& image) {
    if (setjmp(errors.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        break;
    default:
        info.out_color_space = JCS_RGB;
        break;
    }
    jpeg_calc_output_dimensions(&info);
    if (std::uint64_t{info.output_width} * info.output_height * 4 > kLargestPicture) {
        std::snprintf(errors.message, sizeof errors.message, "the picture is too large (%u x %u)",
                      info.output_width, info.output_height);
        return false;
    }
    jpeg_start_decompress(&info);
    const int width = static_cast<int>(info.output_width);
    image = QImage(width, static_cast<int>(info.output_height), QImage::Format_RGB32);
    if (image.isNull()) {
        std::snprintf(errors.message, sizeof errors.message, "not enough memory");
        return false;
    }
    JSAMPARRAY row = (*info.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
        info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
    while (info.output_scanline < info.output_height) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(info.output_scanline)));
        jpeg_read_scanlines(&info, row, 1);
        ConvertRow(row[0], out, width, info.out_color_space, info.saw_Adobe_marker != 0);
    }
    jpeg_finish_decompress(&info);
    return true;
}

bool Compress(jpeg_compress_struct& info, ErrorManager& errors, std::FILE* file, const QImage& rgb,
              int quality) {
    if (setjmp(errors.jump) != 0) {
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
#if defined(JCS_EXTENSIONS) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // The rows of a 32-bit picture are blue, green, red, unused in memory: libjpeg-turbo
    // takes them as they are.
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(reinterpret_cast<const JSAMPLE*>(
            rgb.constScanLine(static_cast<int>(info.next_scanline))));
        jpeg_write_scanlines(&info, &row, 1);
    }
#else
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.image_width * 3, 1);
    const int width = rgb.width();
    while (info.next_scanline < info.image_height) {
        const auto* in =
            reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        JSAMPLE* out = row[0];
        for (int x = 0; x < width; ++x) {
            out[3 * x] = static_cast<JSAMPLE>(qRed(in[x]));
            out[3 * x + 1] = static_cast<JSAMPLE>(qGreen(in[x]));
            out[3 * x + 2] = static_cast<JSAMPLE>(qBlue(in[x]));
        }
        jpeg_write_scanlines(&info, row, 1);
    }
#endif
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

QImage ReadJpeg(const std::string& path, std::string& error) {
    error.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = ReadFailure(path, std::strerror(errno));
        return QImage();
    }
    ErrorManager errors{};
    InitErrors(errors);
    jpeg_decompress_struct info{};
    info.err = &errors.manager;
    QImage image;
    const bool decoded = Decompress(info, errors, file, image);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    if (!decoded) {
        error = ReadFailure(path, errors.message);
        return QImage();
    }
    if (errors.manager.num_warnings > 0) {
        error = ReadFailure(path, errors.warning);
        return QImage();
    }
    return image;
}

bool WriteJpeg(const QImage& image, const std::string& path, int quality, std::string& error) {
    error.clear();
    if (image.isNull()) {
        error = WriteFailure(path, "the picture is empty");
        return false;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Written beside the target and renamed at the end, so no half-written picture is left
    // under the target's name.
    const std::string part = path + ".part";
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (file == nullptr) {
        error = WriteFailure(path, std::strerror(errno));
        return false;
    }
    // libjpeg hands its output on in pieces of 4 KB; a bigger buffer writes the file in a
    // few calls.
    std::setvbuf(file, nullptr, _IOFBF, std::size_t{1} << 16);
    ErrorManager errors{};
    InitErrors(errors);
    jpeg_compress_struct info{};
    info.err = &errors.manager;
    const bool compressed = Compress(info, errors, file, rgb, std::clamp(quality, 1, 100));
    jpeg_destroy_compress(&info);
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    std::error_code failure;
    if (compressed && closed) {
        std::filesystem::rename(part, path, failure);
        if (!failure) {
            return true;
        }
    }
    error = WriteFailure(path, !compressed ? std::string(errors.message)
                               : !closed   ? std::string(std::strerror(closeError))
                                           : failure.message());
    std::filesystem::remove(part, failure);
    return false;
}

} // namespace page
