#include "BmpReader.h"

#include "common/Bt601.h"
#include "common/ToolFiles.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mklogo {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40; // BITMAPINFOHEADER; later headers are longer

std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int32_t I32(const unsigned char* p) {
    return static_cast<std::int32_t>(U32(p));
}

const char* CompressionName(std::uint32_t compression) {
    switch (compression) {
    case 1:
        return "RLE8";
    case 2:
        return "RLE4";
    case 3:
        return "bit fields";
    case 4:
        return "JPEG";
    case 5:
        return "PNG";
    case 6:
        return "alpha bit fields";
    default:
        return "unknown";
    }
}

// Where the rows of a checked BMP are.
struct BmpLayout {
    std::uint64_t pixelOffset = 0;
    bool topDown = false; // first row at the top (negative height)
};

// Rows are padded to a multiple of 4 bytes.
constexpr std::size_t kStride = (std::size_t{kWidth} * 3 + 3) / 4 * 4;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

// Checks the headers (the first got bytes of a file of fileSize bytes). Returns an empty string
// when the file holds a picture mklogo reads, otherwise what is wrong with it.
std::string CheckHeaders(const unsigned char* header, std::size_t got, std::uint64_t fileSize,
                         BmpLayout& layout) {
    if (got < 2 || header[0] != 'B' || header[1] != 'M') {
        return "not a BMP file";
    }
    if (got < kHeadersSize) {
        return "truncated BMP file (" + std::to_string(got) + " bytes)";
    }
    const unsigned char* info = header + kFileHeaderSize;
    const std::uint32_t headerSize = U32(info);
    if (headerSize < kInfoHeaderSize) {
        return "unsupported BMP header of " + std::to_string(headerSize) +
               " bytes (need 40 or more)";
    }
    const std::int64_t width = I32(info + 4);
    const std::int64_t height = I32(info + 8);
    const std::uint16_t planes = U16(info + 12);
    const std::uint16_t bits = U16(info + 14);
    const std::uint32_t compression = U32(info + 16);
    layout.topDown = height < 0;
    const std::int64_t rows = layout.topDown ? -height : height;

    if (width != kWidth || rows != kHeight || bits != 24) {
        return "not a 704 x 576 24-bit BMP (got " + std::to_string(width) + " x " +
               std::to_string(rows) + ", " + std::to_string(bits) + " bits)";
    }
    if (compression != 0) {
        return "compressed BMP (" + std::string(CompressionName(compression)) +
               "); only uncompressed pictures are read";
    }
    if (planes != 1) {
        return "invalid BMP header (" + std::to_string(planes) + " planes)";
    }
    layout.pixelOffset = U32(header + 10);
    if (layout.pixelOffset < kFileHeaderSize + std::uint64_t{headerSize}) {
        return "invalid BMP header (pixel data at " + std::to_string(layout.pixelOffset) +
               ", inside the header)";
    }
    const std::uint64_t needed = layout.pixelOffset + kStride * kHeight;
    if (fileSize < needed) {
        return "truncated BMP file (" + std::to_string(fileSize) + " bytes, pixel data needs " +
               std::to_string(needed) + ")";
    }
    return {};
}

// Converts two picture rows (BMP pixels: blue, green, red) into two rows of Y and one row of
// Cb and of Cr.
// The rows never overlap: the compiler may keep what it has read.
void ConvertRowPair(const unsigned char* __restrict top, const unsigned char* __restrict bottom,
                    unsigned char* __restrict luma0, unsigned char* __restrict luma1,
                    unsigned char* __restrict cb, unsigned char* __restrict cr) {
    for (int x = 0; x < kWidth; x += 2, top += 6, bottom += 6) {
        luma0[x] = bt601::Luma(top[2], top[1], top[0]);
        luma0[x + 1] = bt601::Luma(top[5], top[4], top[3]);
        luma1[x] = bt601::Luma(bottom[2], bottom[1], bottom[0]);
        luma1[x + 1] = bt601::Luma(bottom[5], bottom[4], bottom[3]);
        const bt601::Chroma chroma = bt601::ChromaOfFour(top[2] + top[5] + bottom[2] + bottom[5],
                                                         top[1] + top[4] + bottom[1] + bottom[4],
                                                         top[0] + top[3] + bottom[0] + bottom[3]);
        cb[x / 2] = chroma.cb;
        cr[x / 2] = chroma.cr;
    }
}

// Reads the checked BMP's rows a band at a time, top to bottom, and converts them. Returns an
// empty string on success, otherwise what went wrong.
std::string ConvertRows(std::FILE* file, const BmpLayout& layout, const LumaRows& luma,
                        std::vector<unsigned char>& chroma) {
    constexpr int kBandRows = 8; // even, and a divisor of the height
    static_assert(kHeight % kBandRows == 0 && kBandRows % 2 == 0);
    std::array<unsigned char, kStride * kBandRows> band;
    std::array<unsigned char, 2 * kWidth> lumaRows;
    chroma.resize(2 * kChromaSize);
    unsigned char* const cbPlane = chroma.data();
    unsigned char* const crPlane = cbPlane + kChromaSize;

    for (int first = 0; first < kHeight; first += kBandRows) {
        // A bottom-up file holds the band's rows in reverse order, ending at its first row.
        const int firstFileRow = layout.topDown ? first : kHeight - first - kBandRows;
        const std::uint64_t offset =
            layout.pixelOffset + kStride * static_cast<std::uint64_t>(firstFileRow);
        errno = 0;
        if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
            std::fread(band.data(), 1, band.size(), file) != band.size()) {
            return std::ferror(file) != 0 ? "cannot read (" + tools::ErrnoText(errno) + ")"
                                          : std::string("truncated BMP file");
        }
        auto row = [&](int index) {
            return band.data() + kStride * static_cast<std::size_t>(
                                               layout.topDown ? index : kBandRows - 1 - index);
        };
        for (int index = 0; index < kBandRows; index += 2) {
            const std::size_t pair = static_cast<std::size_t>(first + index) / 2;
            ConvertRowPair(row(index), row(index + 1), lumaRows.data(), lumaRows.data() + kWidth,
                           cbPlane + kWidth / 2 * pair, crPlane + kWidth / 2 * pair);
            luma(lumaRows.data(), lumaRows.size());
        }
    }
    return {};
}

} // namespace

std::string ReadBmp(std::FILE* file, std::uint64_t fileSize, const LumaRows& luma,
                    std::vector<unsigned char>& chroma) {
    unsigned char header[kHeadersSize];
    errno = 0;
    const std::size_t got = std::fread(header, 1, sizeof header, file);
    if (std::ferror(file) != 0) {
        return "cannot read (" + tools::ErrnoText(errno) + ")";
    }
    BmpLayout layout;
    std::string error = CheckHeaders(header, got, fileSize, layout);
    if (error.empty()) {
        error = ConvertRows(file, layout, luma, chroma);
    }
    return error;
}

std::string ReadBmp(std::FILE* file, std::uint64_t fileSize, std::vector<unsigned char>& picture) {
    picture.clear();
    picture.reserve(kPictureSize);
    std::vector<unsigned char> chroma;
    const std::string error = ReadBmp(
        file, fileSize,
        [&picture](const unsigned char* rows, std::size_t size) {
            picture.insert(picture.end(), rows, rows + size);
        },
        chroma);
    if (!error.empty()) {
        picture.clear();
        return error;
    }
    picture.insert(picture.end(), chroma.begin(), chroma.end());
    return {};
}

} // namespace mklogo
