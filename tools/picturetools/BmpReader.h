#pragma once

// mklogo's reader: a 704 x 576 24-bit uncompressed BMP into the player's picture, planar
// YCbCr 4:2:0 (BT.601 limited range), the Y plane, then Cb, then Cr. Each chroma sample is the
// colour of the mean RGB of its 2 x 2 block of pixels.

#include "PictureTools.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mklogo {

using picturetools::kChromaSize;
using picturetools::kHeight;
using picturetools::kLumaSize;
using picturetools::kPictureSize;
using picturetools::kWidth;

// Takes the Y plane as it is converted: two rows (2 x 704 bytes) at a time, top to bottom.
using LumaRows = std::function<void(const unsigned char* rows, std::size_t size)>;

// Reads the BMP open in file, fileSize bytes long (UINTMAX_MAX when the size is unknown: a
// short file then shows when its rows are read). The Y plane goes to luma as it is converted,
// so that it never needs to be held whole; chroma is given the Cb plane followed by the Cr
// plane. Returns an empty string on success, otherwise what is wrong with the file; luma may
// then have had some of the rows.
std::string ReadBmp(std::FILE* file, std::uint64_t fileSize, const LumaRows& luma,
                    std::vector<unsigned char>& chroma);

// The same, the whole picture (Y, Cb, Cr) into picture.
std::string ReadBmp(std::FILE* file, std::uint64_t fileSize, std::vector<unsigned char>& picture);

} // namespace mklogo
