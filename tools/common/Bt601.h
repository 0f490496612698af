#pragma once

// Full-range 8-bit RGB to ITU-R BT.601 limited-range YCbCr (Y 16..235, Cb/Cr 16..240), the
// colour space of the player's pictures:
//   Y  =  16 + ( 65.481 R + 128.553 G +  24.966 B) / 255
//   Cb = 128 + (-37.797 R -  74.203 G + 112.000 B) / 255
//   Cr = 128 + (112.000 R -  93.786 G -  18.214 B) / 255
// Integer arithmetic: every coefficient (already divided by 255) is scaled by 2^16 and rounded;
// the results are rounded to the nearest integer and stay within 1 of the exact formula.

#include <cstdint>

namespace bt601 {

namespace detail {

inline constexpr int kShift = 16;

constexpr std::int32_t Fixed(double coefficient) {
    const double scaled = coefficient / 255.0 * (1 << kShift);
    return static_cast<std::int32_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

inline constexpr std::int32_t kYR = Fixed(65.481);
inline constexpr std::int32_t kYG = Fixed(128.553);
inline constexpr std::int32_t kYB = Fixed(24.966);
inline constexpr std::int32_t kCbR = Fixed(-37.797);
inline constexpr std::int32_t kCbG = Fixed(-74.203);
inline constexpr std::int32_t kCbB = Fixed(112.0);
inline constexpr std::int32_t kCrR = Fixed(112.0);
inline constexpr std::int32_t kCrG = Fixed(-93.786);
inline constexpr std::int32_t kCrB = Fixed(-18.214);

// Greys (R = G = B) then give Cb = Cr = 128 exactly.
static_assert(kCbR + kCbG + kCbB == 0 && kCrR + kCrG + kCrB == 0);

} // namespace detail

// Luma of one pixel, components 0..255.
constexpr std::uint8_t Luma(std::int32_t r, std::int32_t g, std::int32_t b) {
    using namespace detail;
    constexpr std::int32_t kBase = (16 << kShift) + (1 << (kShift - 1));
    return static_cast<std::uint8_t>((kBase + kYR * r + kYG * g + kYB * b) >> kShift);
}

struct Chroma {
    std::uint8_t cb;
    std::uint8_t cr;
};

// Chroma of the mean colour of four pixels (a 2 x 2 block), given the sums of their components
// (0..1020 each): the block's RGB is averaged first, then converted once. All intermediate
// values are positive and far below 2^31.
constexpr Chroma ChromaOfFour(std::int32_t r4, std::int32_t g4, std::int32_t b4) {
    using namespace detail;
    constexpr int kShift4 = kShift + 2; // the sums are four times the mean
    constexpr std::int32_t kBase = (128 << kShift4) + (1 << (kShift4 - 1));
    return {static_cast<std::uint8_t>((kBase + kCbR * r4 + kCbG * g4 + kCbB * b4) >> kShift4),
            static_cast<std::uint8_t>((kBase + kCrR * r4 + kCrG * g4 + kCrB * b4) >> kShift4)};
}

} // namespace bt601
