// mklogo NAME.bmp
//
// Turns a 704 x 576 24-bit uncompressed BMP into "e2logo.c" in the current folder: a C source
// holding the picture in the player's format, planar YCbCr 4:2:0 (BT.601 limited range), the
// Y plane (704 x 576 bytes), then Cb (352 x 288), then Cr (352 x 288). Each chroma sample is
// the colour of the mean RGB of its 2 x 2 block of pixels.
//
// The program runs once per title, so the output text is formatted by hand into one buffer and
// written at once.

#include "../common/Bt601.h"
#include "../common/ToolFiles.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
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

// Checks the BMP in file and converts its pixels into picture (kPictureSize bytes). Returns an
// empty string on success, otherwise what is wrong with the file.
std::string ConvertBmp(const std::vector<unsigned char>& file,
                       std::vector<unsigned char>& picture) {
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
        return "not a BMP file";
    }
    if (file.size() < kFileHeaderSize + 4) {
        return "truncated BMP file (" + std::to_string(file.size()) + " bytes)";
    }
    const unsigned char* info = file.data() + kFileHeaderSize;
    const std::uint32_t headerSize = U32(info);
    if (headerSize < kInfoHeaderSize) {
        return "unsupported BMP header of " + std::to_string(headerSize) +
               " bytes (need 40 or more)";
    }
    if (file.size() < kFileHeaderSize + kInfoHeaderSize) {
        return "truncated BMP file (" + std::to_string(file.size()) + " bytes)";
    }
    const std::int64_t width = I32(info + 4);
    const std::int64_t height = I32(info + 8); // negative: rows stored top to bottom
    const std::uint16_t planes = U16(info + 12);
    const std::uint16_t bits = U16(info + 14);
    const std::uint32_t compression = U32(info + 16);
    const bool topDown = height < 0;

    if (width != kWidth || (topDown ? -height : height) != kHeight || bits != 24) {
        return "not a 704 x 576 24-bit BMP (got " + std::to_string(width) + " x " +
               std::to_string(topDown ? -height : height) + ", " + std::to_string(bits) + " bits)";
    }
    if (compression != 0) {
        return "compressed BMP (" + std::string(CompressionName(compression)) +
               "); only uncompressed pictures are read";
    }
    if (planes != 1) {
        return "invalid BMP header (" + std::to_string(planes) + " planes)";
    }

    const std::uint64_t pixelOffset = U32(file.data() + 10);
    if (pixelOffset < kFileHeaderSize + std::uint64_t{headerSize}) {
        return "invalid BMP header (pixel data at " + std::to_string(pixelOffset) +
               ", inside the header)";
    }
    // Rows are padded to a multiple of 4 bytes.
    constexpr std::size_t kStride = (std::size_t{kWidth} * 3 + 3) / 4 * 4;
    const std::uint64_t needed = pixelOffset + kStride * kHeight;
    if (file.size() < needed) {
        return "truncated BMP file (" + std::to_string(file.size()) + " bytes, pixel data needs " +
               std::to_string(needed) + ")";
    }

    picture.resize(kPictureSize);
    unsigned char* const lumaPlane = picture.data();
    unsigned char* const cbPlane = lumaPlane + kLumaSize;
    unsigned char* const crPlane = cbPlane + kChromaSize;
    const unsigned char* const pixels = file.data() + pixelOffset;
    auto fileRow = [&](int row) {
        return pixels + kStride * static_cast<std::size_t>(topDown ? row : kHeight - 1 - row);
    };

    for (int row = 0; row < kHeight; row += 2) {
        const unsigned char* top = fileRow(row);
        const unsigned char* bottom = fileRow(row + 1);
        const std::size_t index = static_cast<std::size_t>(row);
        unsigned char* luma0 = lumaPlane + std::size_t{kWidth} * index;
        unsigned char* luma1 = luma0 + kWidth;
        const std::size_t chromaRow = std::size_t{kWidth / 2} * (index / 2);
        unsigned char* cb = cbPlane + chromaRow;
        unsigned char* cr = crPlane + chromaRow;
        for (int x = 0; x < kWidth; x += 2, top += 6, bottom += 6) {
            // BMP pixels are stored blue, green, red.
            luma0[x] = bt601::Luma(top[2], top[1], top[0]);
            luma0[x + 1] = bt601::Luma(top[5], top[4], top[3]);
            luma1[x] = bt601::Luma(bottom[2], bottom[1], bottom[0]);
            luma1[x + 1] = bt601::Luma(bottom[5], bottom[4], bottom[3]);
            const bt601::Chroma chroma = bt601::ChromaOfFour(
                top[2] + top[5] + bottom[2] + bottom[5], top[1] + top[4] + bottom[1] + bottom[4],
                top[0] + top[3] + bottom[0] + bottom[3]);
            cb[x / 2] = chroma.cb;
            cr[x / 2] = chroma.cr;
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

std::string CSource(const std::string& inputName, const std::vector<unsigned char>& picture) {
    const std::string size = std::to_string(picture.size());
    std::string text = "/* Made by mklogo from " + CommentSafe(inputName) +
                       ": 704 x 576, YCbCr 4:2:0 (BT.601), Y then Cb then Cr. */\n"
                       "const unsigned int e2logo_width = 704;\n"
                       "const unsigned int e2logo_height = 576;\n"
                       "const unsigned char e2logo[" +
                       size + "] = {\n";
    const std::size_t lines = (picture.size() + kBytesPerLine - 1) / kBytesPerLine;
    const std::size_t head = text.size();
    text.resize(head + picture.size() * 5 + lines + 3);

    char* out = text.data() + head;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        std::memcpy(out, kHexBytes[picture[i]].data(), 5);
        out += 5;
        if (i % kBytesPerLine == kBytesPerLine - 1 || i + 1 == picture.size()) {
            *out++ = '\n';
        }
    }
    std::memcpy(out, "};\n", 3);
    return text;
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

    std::vector<unsigned char> file;
    std::string error;
    if (!tools::ReadWholeFile(inputName, file, error)) {
        return Fail(inputName + ": cannot read (" + error + ")");
    }
    std::vector<unsigned char> picture;
    error = ConvertBmp(file, picture);
    if (!error.empty()) {
        return Fail(inputName + ": " + error);
    }
    const std::string text = CSource(inputName, picture);
    if (!tools::WriteFileAtomically(kOutputName, text.data(), text.size(), error)) {
        return Fail(error);
    }
    return 0;
}
