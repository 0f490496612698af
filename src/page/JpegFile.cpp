#include "page/JpegFile.h"

#include "core/i18n/Texts.h"
#include "core/io/AtomicFile.h"
#include "core/io/RegularFile.h"
#include "page/PictureFiles.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <jpeglib.h>

namespace page {

namespace {

// A progressive file is decoded scan by scan, and every scan costs a pass over the picture's
// coefficients, so a file of a few megabytes with thousands of tiny scans takes minutes.
// Encoders write about ten scans (libjpeg's own progression has ten for a colour picture);
// a file with ten times as many is refused.
constexpr int kMostScans = 100;

// Huffman coding spends at least one bit on every 8 x 8 block of a component (its DC
// difference), in sequential and progressive files alike, and the largest component has a
// block for every 64 pixels: no picture fits in less than one byte per 512 pixels, and even a
// picture of one flat colour needs that much besides its tables. (Arithmetic coding could go
// below it for a flat picture, but such files are not made in practice.) A shorter file claims
// a size it cannot fill, and is refused before any memory is taken for that size.
constexpr std::int64_t kLeastPixelsPerByte = 512;

// Output goes to the file in pieces of this size.
constexpr std::size_t kOutputBuffer = std::size_t{1} << 16;

// libjpeg reports a broken file by calling error_exit, which must not return; the jump goes
// back to the one function that started the work. A warning (a file cut short, corrupt data)
// ends the work too: a damaged picture is refused, and at once rather than after decoding
// the rest of it.
struct ErrorManager {
    jpeg_error_mgr manager; // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void Fail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

[[noreturn]] void OnFatalError(j_common_ptr info) {
    (*info->err->format_message)(info, reinterpret_cast<ErrorManager*>(info->err)->message);
    Fail(info);
}

void OnMessage(j_common_ptr info, int level) {
    if (level < 0) {
        OnFatalError(info);
    }
}

void InitErrors(ErrorManager& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnFatalError;
    errors.manager.emit_message = OnMessage;
}

// Puts a reason of the program's own into libjpeg's message.
void WriteReason(j_common_ptr info, const std::string& reason) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "%s", reason.c_str());
}

// Ends the work with the text of the key, filled with the numbers. The texts are made and
// gone before the jump, which skips every destructor.
template <typename... Numbers>
[[noreturn]] void FailWith(j_common_ptr info, const char* key, Numbers... numbers) {
    WriteReason(info, i18n::Text(key, {std::to_string(numbers)...}));
    Fail(info);
}

// Called while the scans of a progressive file are read in.
void WatchScans(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMostScans) {
        FailWith(info, "E313", kMostScans);
    }
}

std::string ReadFailure(const std::string& path, const std::string& reason) {
    return i18n::Text("E307", {path, reason});
}

std::string WriteFailure(const std::string& path, const std::string& reason) {
    return i18n::Text("E308", {path, reason});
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

// The smallest of libjpeg's reduced sizes (M/8 of the picture) that is at least `largest`, or
// the whole picture where it is smaller, in both directions.
void ChooseScale(jpeg_decompress_struct& info, QSize largest) {
    const auto wanted = [](JDIMENSION size, int most) {
        return std::min<JDIMENSION>(size, static_cast<JDIMENSION>(std::max(most, 1)));
    };
    const JDIMENSION width = wanted(info.image_width, largest.width());
    const JDIMENSION height = wanted(info.image_height, largest.height());
    info.scale_denom = 8;
    for (unsigned eighths = 1; eighths <= 8; ++eighths) {
        info.scale_num = eighths;
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= width && info.output_height >= height) {
            return;
        }
    }
}

// Runs the whole decoding under one jump target. Nothing here owns a resource or has a
// destructor, so an error may leave it at any point; the caller cleans up.
// The source is a file, or (file null) the bytes held in memory.
bool Decompress(jpeg_decompress_struct& info, ErrorManager& errors, jpeg_progress_mgr& progress,
                std::FILE* file, const std::string* bytes, std::int64_t fileSize, QSize largest,
                QImage& image) {
    if (setjmp(errors.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&info);
    if (file != nullptr) {
        jpeg_stdio_src(&info, file);
    } else {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes->data()),
                     static_cast<unsigned long>(bytes->size()));
    }
    jpeg_read_header(&info, TRUE);
    const auto common = reinterpret_cast<j_common_ptr>(&info);
    const std::int64_t pixels = std::int64_t{info.image_width} * info.image_height;
    if (pixels > kMostPicturePixels) {
        FailWith(common, "E309", info.image_width, info.image_height);
    }
    if (fileSize < pixels / kLeastPixelsPerByte) {
        FailWith(common, "E310", info.image_width, info.image_height);
    }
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
    ChooseScale(info, largest);
    progress.progress_monitor = WatchScans;
    info.progress = &progress;
    jpeg_start_decompress(&info);
    const int width = static_cast<int>(info.output_width);
    image = QImage(width, static_cast<int>(info.output_height), QImage::Format_RGB32);
    if (image.isNull()) {
        FailWith(common, "E314");
    }
    JSAMPARRAY row = (*info.mem->alloc_sarray)(
        common, JPOOL_IMAGE, info.output_width * static_cast<JDIMENSION>(info.output_components),
        1);
    while (info.output_scanline < info.output_height) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(info.output_scanline)));
        jpeg_read_scanlines(&info, row, 1);
        ConvertRow(row[0], out, width, info.out_color_space, info.saw_Adobe_marker != 0);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// libjpeg's output, through a buffer, into the temporary file of the picture.
struct Destination {
    jpeg_destination_mgr manager; // first, so libjpeg's pointer to it is a pointer to the whole
    io::AtomicFile* file;
    JOCTET* buffer;
};

void Flush(j_compress_ptr info, std::size_t size) {
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    if (!destination->file->Write(destination->buffer, size)) {
        auto* errors = reinterpret_cast<ErrorManager*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "%s",
                      destination->file->Error().c_str());
        Fail(reinterpret_cast<j_common_ptr>(info));
    }
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kOutputBuffer;
}

void StartOutput(j_compress_ptr info) {
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    destination->buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kOutputBuffer));
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kOutputBuffer;
}

boolean BufferFull(j_compress_ptr info) {
    Flush(info, kOutputBuffer);
    return TRUE;
}

void EndOutput(j_compress_ptr info) {
    Flush(info, kOutputBuffer - info->dest->free_in_buffer);
}

bool Compress(jpeg_compress_struct& info, ErrorManager& errors, Destination& destination,
              const QImage& rgb, int quality) {
    if (setjmp(errors.jump) != 0) {
        return false;
    }
    jpeg_create_compress(&info);
    destination.manager.init_destination = StartOutput;
    destination.manager.empty_output_buffer = BufferFull;
    destination.manager.term_destination = EndOutput;
    info.dest = &destination.manager;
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

// A stream over a descriptor of a regular file; the stream owns it.
std::FILE* StreamOf(int fd) {
#ifdef _WIN32
    std::FILE* file = ::_fdopen(fd, "rb");
    if (file == nullptr) {
        ::_close(fd);
    }
#else
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
    }
#endif
    return file;
}

// The length of an open file, or the largest length when it cannot be told.
std::int64_t LengthOf(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return INT64_MAX;
    }
    const long length = std::ftell(file);
    std::rewind(file);
    return length < 0 ? INT64_MAX : length;
}

// The picture of a file or of bytes in memory, held at no more than largest; a null picture
// and the reason when it cannot be decoded.
QImage Decode(std::FILE* file, const std::string* bytes, std::int64_t size, QSize largest,
              std::string& reason) {
    ErrorManager errors{};
    InitErrors(errors);
    jpeg_decompress_struct info{};
    info.err = &errors.manager;
    jpeg_progress_mgr progress{};
    QImage image;
    const bool decoded = Decompress(info, errors, progress, file, bytes, size, largest, image);
    jpeg_destroy_decompress(&info);
    if (!decoded) {
        reason = errors.message;
        return QImage();
    }
    return HeldAt(std::move(image), largest);
}

} // namespace

QImage ReadJpeg(const std::string& path, std::string& error) {
    return ReadJpeg(path, QSize(INT_MAX, INT_MAX), error);
}

QImage ReadJpeg(const std::string& path, QSize largest, std::string& error) {
    error.clear();
    std::string reason;
    const int fd = io::OpenRegularFile(path, reason);
    std::FILE* file = fd < 0 ? nullptr : StreamOf(fd);
    if (file == nullptr) {
        error = ReadFailure(path, fd < 0 ? reason : i18n::Text("E315"));
        return QImage();
    }
    QImage image = Decode(file, nullptr, LengthOf(file), largest, reason);
    std::fclose(file);
    if (image.isNull()) {
        error = ReadFailure(path, reason);
    }
    return image;
}

QImage ReadJpegBytes(const std::string& bytes, QSize largest, std::string& reason) {
    reason.clear();
    return Decode(nullptr, &bytes, static_cast<std::int64_t>(bytes.size()), largest, reason);
}

bool WriteJpeg(const QImage& image, const std::string& path, int quality, std::string& error,
               io::AtomicFile::Flush flush) {
    error.clear();
    if (image.isNull()) {
        error = WriteFailure(path, i18n::Text("E312"));
        return false;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Written beside the target and renamed at the end, so no half-written picture is left
    // under the target's name.
    io::AtomicFile file(path, flush);
    if (!file.Open()) {
        error = WriteFailure(path, file.Error());
        return false;
    }
    ErrorManager errors{};
    InitErrors(errors);
    jpeg_compress_struct info{};
    info.err = &errors.manager;
    Destination destination{};
    destination.file = &file;
    const bool compressed = Compress(info, errors, destination, rgb, std::clamp(quality, 1, 100));
    jpeg_destroy_compress(&info);
    if (!compressed) {
        file.Cancel();
        error = WriteFailure(path, errors.message);
        return false;
    }
    if (!file.Commit()) {
        error = WriteFailure(path, file.Error());
        return false;
    }
    return true;
}

} // namespace page
