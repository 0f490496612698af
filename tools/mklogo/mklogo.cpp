// mklogo NAME.bmp
//
// Turns a 704 x 576 24-bit uncompressed BMP into "e2logo.c" in the current folder: a C source
// holding the picture in the player's format, planar YCbCr 4:2:0 (BT.601 limited range), the
// Y plane (704 x 576 bytes), then Cb (352 x 288), then Cr (352 x 288). Each chroma sample is
// the colour of the mean RGB of its 2 x 2 block of pixels.
//
// The program runs once per title, so it stays lean: the BMP is read a band of rows at a time,
// and the output text is formatted by hand from a table into a buffer written whenever full.

#include "../common/Bt601.h"
#include "../common/ToolFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 576;
constexpr std::size_t kLumaSize = std::size_t{kWidth} * kHeight;
constexpr std::size_t kChromaSize = kLumaSize / 4;
constexpr std::size_t kPictureSize = kLumaSize + 2 * kChromaSize;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40; // BITMAPINFOHEADER; later headers are longer

constexpr const char* kOutputName = "e2logo.c";
constexpr std::size_t kBytesPerLine = 32;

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
void ConvertRowPair(const unsigned char* top, const unsigned char* bottom, unsigned char* luma0,
                    unsigned char* luma1, unsigned char* cb, unsigned char* cr) {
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

// Reads the checked BMP's rows a band at a time and converts them into picture. Returns an
// empty string on success, otherwise what went wrong.
std::string ConvertRows(std::FILE* file, const BmpLayout& layout,
                        std::vector<unsigned char>& picture) {
    constexpr int kBandRows = 32; // even, and a divisor of the height
    static_assert(kHeight % kBandRows == 0 && kBandRows % 2 == 0);
    std::vector<unsigned char> band(kStride * kBandRows);
    picture.resize(kPictureSize);
    unsigned char* const lumaPlane = picture.data();
    unsigned char* const cbPlane = lumaPlane + kLumaSize;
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
            const std::size_t y = static_cast<std::size_t>(first + index);
            ConvertRowPair(row(index), row(index + 1), lumaPlane + kWidth * y,
                           lumaPlane + kWidth * (y + 1), cbPlane + kWidth / 2 * (y / 2),
                           crPlane + kWidth / 2 * (y / 2));
        }
    }
    return {};
}

// "0xHH," for every byte value.
constexpr std::array<std::array<char, 5>, 256> kHexBytes = [] {
    constexpr char kDigits[] = "0123456789abcdef";
    std::array<std::array<char, 5>, 256> table{};
    for (std::size_t value = 0; value < table.size(); ++value) {
        table[value] = {'0', 'x', kDigits[value >> 4], kDigits[value & 15], ','};
    }
    return table;
}();

// The file name as it may appear inside a C comment on one line.
std::string CommentSafe(const std::string& text) {
    std::string safe;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            safe += '?';
        } else if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
            safe += "* "; // would end the comment
        } else {
            safe += static_cast<char>(c);
        }
    }
    return safe;
}

// Writes the C source: the declarations, then the bytes, kBytesPerLine to a line, formatted
// into a buffer that goes out whenever it is full.
void WriteSource(tools::AtomicFile& out, const std::string& inputName,
                 const std::vector<unsigned char>& picture) {
    const std::string head = "/* Made by mklogo from " + CommentSafe(inputName) +
                             ": 704 x 576, YCbCr 4:2:0 (BT.601), Y then Cb then Cr. */\n"
                             "const unsigned int e2logo_width = 704;\n"
                             "const unsigned int e2logo_height = 576;\n"
                             "const unsigned char e2logo[" +
                             std::to_string(picture.size()) + "] = {\n";
    out.Write(head.data(), head.size());

    constexpr std::size_t kLineSize = kBytesPerLine * 5 + 1;
    constexpr std::size_t kBufferSize = 400 * kLineSize;
    std::array<char, kBufferSize> buffer;
    char* text = buffer.data();
    for (std::size_t start = 0; start < picture.size(); start += kBytesPerLine) {
        if (text + kLineSize > buffer.data() + buffer.size()) {
            out.Write(buffer.data(), static_cast<std::size_t>(text - buffer.data()));
            text = buffer.data();
        }
        const std::size_t end = std::min(start + kBytesPerLine, picture.size());
        for (std::size_t i = start; i < end; ++i, text += 5) {
            std::memcpy(text, kHexBytes[picture[i]].data(), 5);
        }
        *text++ = '\n';
    }
    out.Write(buffer.data(), static_cast<std::size_t>(text - buffer.data()));
    out.Write("};\n", 3);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "mklogo: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "mklogo: wrong arguments; usage: mklogo NAME.bmp\n");
        return 2;
    }
    const std::string inputName = argv[1];

    errno = 0;
    const tools::FilePtr file(std::fopen(inputName.c_str(), "rb"));
    if (!file) {
        return Fail(inputName + ": cannot read (" + tools::ErrnoText(errno) + ")");
    }
    unsigned char header[kHeadersSize];
    const std::size_t got = std::fread(header, 1, sizeof header, file.get());
    if (std::ferror(file.get()) != 0) {
        return Fail(inputName + ": cannot read (" + tools::ErrnoText(errno) + ")");
    }
    std::error_code ec;
    const std::uintmax_t fileSize = std::filesystem::file_size(inputName, ec);
    BmpLayout layout;
    // Without a size, a short file shows when its rows are read.
    std::string error = CheckHeaders(header, got, ec ? UINTMAX_MAX : fileSize, layout);
    std::vector<unsigned char> picture;
    if (error.empty()) {
        error = ConvertRows(file.get(), layout, picture);
    }
    if (!error.empty()) {
        return Fail(inputName + ": " + error);
    }

    tools::AtomicFile out(kOutputName);
    if (!out.Open(error)) {
        return Fail(error);
    }
    WriteSource(out, inputName, picture);
    if (!out.Commit(error)) {
        return Fail(error);
    }
    return 0;
}
