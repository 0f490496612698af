#include "PictureTools.h"

#include "LogoSourceWriter.h"
#include "common/Bt601.h"

// Where the compiler and the system can pick code for the processor at load time, the
// conversion is also compiled for AVX2 and for SSE4.1, which multiply 32-bit values in vectors
// (the baseline SSE2 cannot): a page takes about a third (AVX2) or three fifths (SSE4.1) of
// the time. Every version gives the same bytes.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define LUMORA_PICTURE_CLONES __attribute__((target_clones("avx2", "sse4.1", "default")))
#else
#define LUMORA_PICTURE_CLONES
#endif

namespace picturetools {
namespace {

constexpr std::int32_t Red(std::uint32_t pixel) {
    return static_cast<std::int32_t>(pixel >> 16 & 0xff);
}
constexpr std::int32_t Green(std::uint32_t pixel) {
    return static_cast<std::int32_t>(pixel >> 8 & 0xff);
}
constexpr std::int32_t Blue(std::uint32_t pixel) {
    return static_cast<std::int32_t>(pixel & 0xff);
}

// One row of Y. The rows never overlap: the compiler may keep what it has read.
[[gnu::always_inline]] inline void ConvertLumaRow(const std::uint32_t* __restrict row,
                                                  unsigned char* __restrict luma) {
    for (int x = 0; x < kWidth; ++x) {
        luma[x] = bt601::Luma(Red(row[x]), Green(row[x]), Blue(row[x]));
    }
}

// One row of Cb and of Cr from two rows of pixels, each sample from the mean of its 2 x 2
// block, as mklogo converts it. The components of each block are summed first in a loop of
// their own, which the compiler turns into vector code.
[[gnu::always_inline]] inline void ConvertChromaRow(const std::uint32_t* __restrict top,
                                                    const std::uint32_t* __restrict bottom,
                                                    unsigned char* __restrict cb,
                                                    unsigned char* __restrict cr) {
    std::int32_t red[kWidth / 2];
    std::int32_t green[kWidth / 2];
    std::int32_t blue[kWidth / 2];
    for (int x = 0; x < kWidth / 2; ++x) {
        const std::uint32_t a = top[2 * x];
        const std::uint32_t b = top[2 * x + 1];
        const std::uint32_t c = bottom[2 * x];
        const std::uint32_t d = bottom[2 * x + 1];
        red[x] = Red(a) + Red(b) + Red(c) + Red(d);
        green[x] = Green(a) + Green(b) + Green(c) + Green(d);
        blue[x] = Blue(a) + Blue(b) + Blue(c) + Blue(d);
    }
    for (int x = 0; x < kWidth / 2; ++x) {
        const bt601::Chroma chroma = bt601::ChromaOfFour(red[x], green[x], blue[x]);
        cb[x] = chroma.cb;
        cr[x] = chroma.cr;
    }
}

} // namespace

LUMORA_PICTURE_CLONES
void ConvertRgb32(const std::uint32_t* pixels, std::size_t bytesPerLine, unsigned char* picture) {
    const std::size_t stride = bytesPerLine / sizeof(std::uint32_t);
    unsigned char* const cbPlane = picture + kLumaSize;
    unsigned char* const crPlane = cbPlane + kChromaSize;
    for (std::size_t y = 0; y < std::size_t{kHeight}; y += 2) {
        const std::uint32_t* const top = pixels + stride * y;
        const std::uint32_t* const bottom = top + stride;
        ConvertLumaRow(top, picture + kWidth * y);
        ConvertLumaRow(bottom, picture + kWidth * (y + 1));
        ConvertChromaRow(top, bottom, cbPlane + kWidth / 2 * (y / 2),
                         crPlane + kWidth / 2 * (y / 2));
    }
}

std::string LogoSource(const unsigned char* picture, const std::string& inputName) {
    std::string text;
    text.reserve(kPictureSize * 4 + 256);
    LogoSourceWriter writer(
        [&text](const char* piece, std::size_t size) { text.append(piece, size); }, inputName);
    writer.Bytes(picture, kPictureSize);
    writer.End();
    return text;
}

std::string VersionText(std::string_view tool) {
    return std::string(tool) + " (Lumora) " LUMORA_VERSION;
}

bool IsOwnTool(std::string_view tool, std::string_view printed) {
    if (!printed.empty() && printed.back() == '\n') {
        printed.remove_suffix(1);
        if (!printed.empty() && printed.back() == '\r') {
            printed.remove_suffix(1);
        }
    }
    return printed == VersionText(tool);
}

} // namespace picturetools
