#include "page/BmpFile.h"

#include "core/i18n/Texts.h"
#include "core/io/AtomicFile.h"
#include "core/io/RegularFile.h"
#include "page/PictureFiles.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace page {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

void Put16(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* at, std::uint32_t value) {
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

std::string ReadFailure(const std::string& path, const std::string& reason) {
    return i18n::Text("E307", {path, reason});
}

std::string WriteFailure(const std::string& path, const std::string& reason) {
    return i18n::Text("E308", {path, reason});
}

std::uint32_t Get16(const QByteArray& bytes, int at) {
    return static_cast<unsigned char>(bytes[at]) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

std::uint32_t Get32(const QByteArray& bytes, int at) {
    return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}

// How the pixels of a BMP file are stored.
enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

// Refuses, from the headers alone, a picture with more pixels than any may have, and one whose
// pixel data are shorter than the size its header claims needs; empty when the file may be
// decoded. Headers that cannot be made out are left to the decoder, which refuses them.
std::string CheckHeaders(const QByteArray& head, std::int64_t fileSize) {
    constexpr int kCoreHeaderSize = 12; // the oldest form, with 16-bit sizes
    if (head.size() < static_cast<int>(kFileHeaderSize) + 4) {
        return {};
    }
    const std::uint32_t headerSize = Get32(head, 14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t bits = 0;
    std::uint32_t compression = kRgb;
    if (headerSize == kCoreHeaderSize && head.size() >= 26) {
        width = Get16(head, 18);
        height = Get16(head, 20);
        bits = Get16(head, 24);
    } else if (headerSize >= kInfoHeaderSize && head.size() >= 34) {
        width = static_cast<std::int32_t>(Get32(head, 18));
        height = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(Get32(head, 22))));
        bits = Get16(head, 28);
        compression = Get32(head, 30);
    } else {
        return {};
    }
    if (width <= 0 || height <= 0 || bits <= 0 || bits > 32) {
        return {};
    }
    const std::vector<std::string> size = {std::to_string(width), std::to_string(height)};
    const std::int64_t pixels = width * height;
    if (pixels > kMostPicturePixels) {
        return i18n::Text("E309", size);
    }
    const std::int64_t data = std::max<std::int64_t>(0, fileSize - Get32(head, 10));
    std::int64_t least = 0;
    switch (compression) {
    case kRgb:
    case kBitFields:
    case kAlphaBitFields: {
        // Every row but the last with its padding to 4 bytes.
        const std::int64_t row = (width * bits + 7) / 8;
        least = (width * bits + 31) / 32 * 4 * (height - 1) + row;
        break;
    }
    case kRle8:
    case kRle4:
        // A run of two bytes gives at most 255 pixels. The marks that skip pixels or end the
        // picture early could do with less, but pictures are not written that way.
        least = (pixels * 2 + 254) / 255;
        break;
    default:
        return {};
    }
    if (data < least) {
        return i18n::Text("E310", size);
    }
    return {};
}

} // namespace

QImage ReadBmp(const std::string& path, QSize largest, std::string& error) {
    error.clear();
    QFile file;
    std::string reason;
    if (!io::OpenRegular(file, path, reason)) {
        error = ReadFailure(path, reason);
        return QImage();
    }
    const QByteArray head = file.peek(static_cast<qint64>(kHeadersSize));
    if (!head.startsWith("BM")) {
        error = ReadFailure(path, i18n::Text("E311"));
        return QImage();
    }
    reason = CheckHeaders(head, file.size());
    if (!reason.empty()) {
        error = ReadFailure(path, reason);
        return QImage();
    }
    QImageReader reader(&file, "bmp");
    reader.setDecideFormatFromContent(false);
    // The decoder's own cap, in megabytes, is raised to the one cap of every picture.
    reader.setAllocationLimit(static_cast<int>(kMostPicturePixels * 4 / (1024 * 1024)));
    const QImage image = reader.read();
    if (image.isNull()) {
        error = ReadFailure(path, reader.errorString().toStdString());
        return QImage();
    }
    return HeldAt(image, largest);
}

namespace {

// Writes the blue, green and red bytes of the row's pixels four at a time, as three words: a
// pixel's word holds them in its low three bytes, in that order where the low byte comes
// first. The number of pixels written; the caller writes the rest one by one.
std::size_t PackBgrRow(const QRgb* in, std::size_t width, unsigned char* out) {
    if constexpr (std::endian::native != std::endian::little) {
        return 0;
    }
    std::size_t x = 0;
    for (; x + 4 <= width; x += 4, out += 12) {
        const std::uint32_t p0 = in[x];
        const std::uint32_t p1 = in[x + 1];
        const std::uint32_t p2 = in[x + 2];
        const std::uint32_t p3 = in[x + 3];
        const std::uint32_t words[3] = {(p0 & 0xFFFFFFu) | (p1 << 24),
                                        ((p1 >> 8) & 0xFFFFu) | (p2 << 16),
                                        ((p2 >> 16) & 0xFFu) | (p3 << 8)};
        std::memcpy(out, words, sizeof words);
    }
    return x;
}

} // namespace

bool WriteBmp(const QImage& image, const std::string& path, std::vector<unsigned char>& buffer,
              std::string& error, io::AtomicFile::Flush flush) {
    error.clear();
    if (image.isNull()) {
        error = WriteFailure(path, i18n::Text("E312"));
        return false;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::size_t>(rgb.width());
    const auto height = static_cast<std::size_t>(rgb.height());
    const std::size_t stride = (width * 3 + 3) / 4 * 4; // rows are padded to 4 bytes
    const std::size_t size = kHeadersSize + stride * height;
    buffer.resize(size);
    unsigned char* const file = buffer.data();

    std::memset(file, 0, kHeadersSize);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file + 2, static_cast<std::uint32_t>(size));
    Put32(file + 10, kHeadersSize);
    unsigned char* const info = file + kFileHeaderSize;
    Put32(info, kInfoHeaderSize);
    Put32(info + 4, static_cast<std::uint32_t>(width));
    Put32(info + 8, static_cast<std::uint32_t>(height)); // positive: the bottom row first
    Put16(info + 12, 1);                                 // planes
    Put16(info + 14, 24);                                // bits per pixel
    Put32(info + 20, static_cast<std::uint32_t>(stride * height));
    Put32(info + 24, static_cast<std::uint32_t>(rgb.dotsPerMeterX()));
    Put32(info + 28, static_cast<std::uint32_t>(rgb.dotsPerMeterY()));

    for (std::size_t y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(y)));
        unsigned char* out = file + kHeadersSize + stride * (height - 1 - y);
        unsigned char* const rowEnd = out + stride;
        std::size_t x = PackBgrRow(in, width, out);
        out += 3 * x;
        for (; x < width; ++x, out += 3) {
            const QRgb pixel = in[x];
            out[0] = static_cast<unsigned char>(qBlue(pixel));
            out[1] = static_cast<unsigned char>(qGreen(pixel));
            out[2] = static_cast<unsigned char>(qRed(pixel));
        }
        std::memset(out, 0, static_cast<std::size_t>(rowEnd - out));
    }

    io::AtomicFile out(path, flush);
    if (!out.Open() || !out.Write(file, size) || !out.Commit()) {
        error = WriteFailure(path, out.Error());
        return false;
    }
    return true;
}

} // namespace page
