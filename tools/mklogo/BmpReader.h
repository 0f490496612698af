#pragma once

// mklogo's reader: a 704 x 576 24-bit uncompressed BMP into the player's picture, planar
// YCbCr 4:2:0 (BT.601 limited range), the Y plane, then Cb, then Cr. Each chroma sample is the
// colour of the mean RGB of its 2 x 2 block of pixels.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mklogo {

inline constexpr int kWidth = 704;
inline constexpr int kHeight = 576;
inline constexpr std::size_t kLumaSize = std::size_t{kWidth} * kHeight;
inline constexpr std::size_t kChromaSize = kLumaSize / 4;
inline constexpr std::size_t kPictureSize = kLumaSize + 2 * kChromaSize;

// Reads the BMP open in file, fileSize bytes long (UINTMAX_MAX when the size is unknown: a
// short file then shows when its rows are read), into picture. Returns an empty string on
// success, otherwise what is wrong with the file.
std::string ReadBmp(std::FILE* file, std::uint64_t fileSize, std::vector<unsigned char>& picture);

} // namespace mklogo
