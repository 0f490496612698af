#pragma once

// The picture conversions of mklogo and c2bin for a caller in the same process: the output
// run turns a page straight into the player's .bin bytes, with no BMP read and no C source
// written and parsed in between, and the bytes are those the two programs make of the same
// page. The player's picture is planar YCbCr 4:2:0 (BT.601 limited range), 704 x 576, the Y
// plane, then Cb, then Cr, with no header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace picturetools {

inline constexpr int kWidth = 704;
inline constexpr int kHeight = 576;
inline constexpr std::size_t kLumaSize = std::size_t{kWidth} * kHeight;
inline constexpr std::size_t kChromaSize = kLumaSize / 4;
inline constexpr std::size_t kPictureSize = kLumaSize + 2 * kChromaSize; // of a .bin file

// Converts a 704 x 576 page of 32-bit pixels 0xAARRGGBB (the alpha byte is ignored), its
// top row at pixels and each further row bytesPerLine bytes on (a multiple of 4), into the
// player's picture: kPictureSize bytes at picture.
void ConvertRgb32(const std::uint32_t* pixels, std::size_t bytesPerLine, unsigned char* picture);

// The C source mklogo writes to e2logo.c for a picture (kPictureSize bytes), when it is given
// the BMP inputName.
std::string LogoSource(const unsigned char* picture, const std::string& inputName);

// What a picture tool of this build prints for --version, without the line end:
// "mklogo (Lumora) 1.02" for tool "mklogo".
std::string VersionText(std::string_view tool);

// Whether printed, all that a program wrote for "--version", comes from the tool of this
// build: it is VersionText(tool), with or without a line end. Another program, or the tool
// of another version, may make other bytes.
bool IsOwnTool(std::string_view tool, std::string_view printed);

} // namespace picturetools
