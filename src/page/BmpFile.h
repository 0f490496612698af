#pragma once

#include <QImage>

#include <string>
#include <vector>

// The page as an uncompressed 24-bit BMP, the picture the logo tool reads.
namespace page {

// Writes the picture as a bottom-up 24-bit BMP with a 40-byte header, its resolution taken
// from the picture, byte for byte what Qt's own BMP writer makes of a 32-bit RGB picture. The
// file is made in `buffer` (kept by the caller from one picture to the next) and written at
// once. False and "Cannot write the picture <path>: <reason>" when it cannot be written.
bool WriteBmp(const QImage& image, const std::string& path, std::vector<unsigned char>& buffer,
              std::string& error);

} // namespace page
